#pragma once

#include <string>

#include <opencv2/core.hpp>

// cv::imread(path, cv::IMREAD_COLOR) of OpenCV's image codecs, whose library
// is loaded at the first call: empty, with one line on standard error at that
// call, when the library cannot be loaded.
cv::Mat readWithImageCodecs(const std::string& path);
