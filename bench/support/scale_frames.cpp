// Makes larger (or smaller) frames of a sequence for the speed runs: every
// image named on standard input is resized by FACTOR with OpenCV's linear
// interpolation and written as OUTDIR/00000001.jpg, 00000002.jpg, ... in
// that order; the written paths go to standard output, one a line.
// `scale-frames --size IMAGE` prints the image's size as W x H.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--size") {
    const cv::Mat frame = cv::imread(argv[2], cv::IMREAD_COLOR);
    if (frame.empty()) {
      std::cerr << "scale-frames: cannot read " << argv[2] << std::endl;
      return 1;
    }
    std::cout << frame.cols << " x " << frame.rows << std::endl;
    return 0;
  }
  if (argc != 3) {
    std::cerr << "usage: scale-frames OUTDIR FACTOR < IMAGE_LIST, or scale-frames --size IMAGE"
              << std::endl;
    return 2;
  }
  const std::string folder = argv[1];
  char* end = nullptr;
  const double factor = std::strtod(argv[2], &end);
  if (end == argv[2] || *end != '\0' || !(factor > 0) || factor > 16) {
    std::cerr << "scale-frames: the factor must be a number above 0 and at most 16" << std::endl;
    return 2;
  }
  const std::vector<int> quality = {cv::IMWRITE_JPEG_QUALITY, 95};
  std::string path;
  for (int index = 1; std::getline(std::cin, path); ++index) {
    const cv::Mat frame = cv::imread(path, cv::IMREAD_COLOR);
    if (frame.empty()) {
      std::cerr << "scale-frames: cannot read " << path << std::endl;
      return 1;
    }
    cv::Mat scaled;
    cv::resize(frame, scaled, cv::Size(), factor, factor, cv::INTER_LINEAR);
    char name[32];
    std::snprintf(name, sizeof name, "/%08d.jpg", index);
    if (!cv::imwrite(folder + name, scaled, quality)) {
      std::cerr << "scale-frames: cannot write " << folder + name << std::endl;
      return 1;
    }
    std::cout << folder + name << "\n";
  }
  return 0;
}
