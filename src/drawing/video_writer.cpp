/*
 * Opens videos for writing, checks what was written by reading it back, and pads images to the
 * even sides the encoders need. A failed opening is explained by probing the path directly.
 */
#include "drawing/video_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <opencv2/imgproc.hpp>

#include "base/backend_messages.h"

namespace {

// Why FFmpeg could not open `path` for writing: the file itself, or its name.
std::string whyNotWritable(const std::string& path) {
  // Asked before the open below, which creates a missing file; only a file made by this probe is
  // removed again. Without O_TRUNC an existing file keeps its content.
  const bool existed = access(path.c_str(), F_OK) == 0;
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (descriptor < 0) return std::strerror(errno);
  close(descriptor);
  if (!existed) unlink(path.c_str());
  return "FFmpeg writes no video by that name (its extension picks the format: .mp4, .mkv, .avi, .mov)";
}

}  // namespace

bool openVideo(cv::VideoWriter& writer, const std::string& path, double fps, cv::Size size,
               std::string& error) {
  quietBackends();
  // The order is the preference: mp4v is tried only after avc1 fails to open.
  for (const char* code : {"avc1", "mp4v"}) {
    const int fourcc = cv::VideoWriter::fourcc(code[0], code[1], code[2], code[3]);
    if (writer.open(path, cv::CAP_FFMPEG, fourcc, fps, size)) return true;
  }
  error = whyNotWritable(path);
  return false;
}

bool videoHolds(const std::string& path, int frames) {
  quietBackends();
  cv::VideoCapture video(path, cv::CAP_FFMPEG);
  if (!video.isOpened()) return false;
  // The container's count, and the frames themselves where it tells none or another.
  if (int(video.get(cv::CAP_PROP_FRAME_COUNT)) == frames) return true;
  int decoded = 0;
  for (cv::Mat frame; video.read(frame);) ++decoded;
  return decoded == frames;
}

cv::Mat evenSized(const cv::Mat& image) {
  cv::Mat padded;
  // A 641x480 image gains one column on the right and no row.
  cv::copyMakeBorder(image, padded, 0, image.rows % 2, 0, image.cols % 2, cv::BORDER_REPLICATE);
  return padded;
}
