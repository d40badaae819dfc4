#pragma once

#include <opencv2/core.hpp>

// The first frame of the first real sequence, in name order, that loads with
// `imreadFlags` and, when `size` is not empty, has that size. Empty when there
// is none, so that a benchmark can fall back on a synthetic frame.
cv::Mat firstSequenceFrame(int imreadFlags, cv::Size size = cv::Size());
