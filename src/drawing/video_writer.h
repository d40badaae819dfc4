#pragma once

#include <string>

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

// Opens an H.264 video, which plays in every browser, or MPEG-4 part 2 where
// that encoder is missing. `size` must have even sides (see evenSized).
bool openVideo(cv::VideoWriter& writer, const std::string& path, double fps, cv::Size size);

// The image padded by its own edge to even sides, as 4:2:0 encoders need.
cv::Mat evenSized(const cv::Mat& image);
