#include "drawing/video_writer.h"

#include <opencv2/imgproc.hpp>

bool openVideo(cv::VideoWriter& writer, const std::string& path, double fps, cv::Size size) {
  for (const char* code : {"avc1", "mp4v"}) {
    if (writer.open(path, cv::VideoWriter::fourcc(code[0], code[1], code[2], code[3]), fps, size))
      return true;
  }
  return false;
}

cv::Mat evenSized(const cv::Mat& image) {
  cv::Mat padded;
  cv::copyMakeBorder(image, padded, 0, image.rows % 2, 0, image.cols % 2, cv::BORDER_REPLICATE);
  return padded;
}
