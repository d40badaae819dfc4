#pragma once

#include <opencv2/core.hpp>

// Frames far larger than the trackers need are tracked reduced by a power of
// two: halved while their longer side stays at least the tracked side. JPEG
// files are decoded straight at that size (libjpeg's scaled decoding), at a
// fraction of the cost of decoding them whole; other frames are averaged down
// to it.

// Below this a tracked side counts as this: a frame is never reduced to a
// size where a region of a few pixels would vanish.
constexpr int kLeastTrackedSide = 256;

// 1, 2, 4, ...: the largest power of two that keeps the longer side of `size`
// reduced by it at least `trackedSide` pixels; 1 when trackedSide is 0 or
// less.
int frameReduction(cv::Size size, int trackedSide);

// `size` divided by `reduction`, rounded up, as libjpeg's scaled decoding
// rounds.
cv::Size reducedSize(cv::Size size, int reduction);
