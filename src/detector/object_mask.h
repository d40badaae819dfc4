#pragma once

#include <opencv2/core.hpp>

#include "base/bbox.h"

// The colour segmentation of the first frame, as the model building uses it.
struct ObjectMask {
  cv::Mat mask;               // 8-bit, frame-sized; 255 on object pixels
  double foregroundMean = 0;  // mean of `mask` over the region's box

  // The mask is trusted only when at least half of the box is foreground.
  bool isTrusted() const;
};

// Prior of the object inside the box (x1, y1)-(x2, y2) on the frame's pixels
// of `window`, a CV_64F matrix of its size: an elliptic kernel that just
// encloses the box, zero outside it.
cv::Mat foregroundPrior(const cv::Rect& window, float x1, float y1, float x2, float y2);

// Segments the 8-bit BGR `frame` by colour inside the bounding box of
// `region` (clamped to the frame), cleans the mask by erosion and dilation, and
// measures it over the box. A frame that is not 8-bit, or a box without
// area, gives an empty object.
ObjectMask segmentObject(const cv::Mat& frame, const BBox& region);
