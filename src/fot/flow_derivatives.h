#pragma once

#include <vector>

#include <opencv2/core.hpp>

// Pyramidal Lucas-Kanade reads the first image's Scharr derivatives only in a
// window around each point it follows, at each level. Handed a pyramid
// without them, OpenCV's flow makes them over every whole level, and does so
// again for each call; at large frames that is most of the flock's time and a
// buffer of four bytes a pixel. These make them only where the flow reads.

// `levels` (a pyramid of one-channel 8-bit images, each inside room for
// `window` pixels on every side, as cv::buildOpticalFlowPyramid makes them)
// laid out as that function lays out a pyramid with derivatives: each level
// followed by its derivatives, (d/dx, d/dy) as 16-bit pairs inside a border of
// `window`. The derivatives hold the values cv::buildOpticalFlowPyramid gives
// (zero in the border) wherever the flow of `points` can read them; elsewhere
// they are left unmade.
std::vector<cv::Mat> withDerivativesAround(const std::vector<cv::Mat>& levels,
                                           const std::vector<cv::Point2f>& points,
                                           cv::Size window);
