#pragma once

#include <opencv2/core.hpp>

#include "base/bbox.h"

// Windows narrower than this many pixels are widened to it (where the frame
// allows): below it ORB's border leaves too little to search.
constexpr int kLeastSearchSide = 256;

// The window of a frame in which its features are searched: the expected
// region's bounding box scaled by `sides` about its centre, at least
// kLeastSearchSide pixels wide and high, clamped to the frame, in whole
// pixels. The whole frame when sides is not positive or the region is null
// or not finite.
cv::Rect searchWindow(const BBox& expected, cv::Size frame, double sides);
