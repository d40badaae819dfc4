#pragma once

#include <opencv2/core.hpp>

#include "base/bbox.h"

// The resolution the detector works at. Frames whose longer side exceeds a
// bound are scaled down to it, so that their keypoints cost what a smaller
// frame's do; regions go between frame and working coordinates through the
// same scale, pixel centres onto pixel centres. Without a bound, or on a frame
// within it, nothing is scaled and nothing is mapped: every value stays as it
// is, bit for bit.
class WorkingScale {
 public:
  WorkingScale() = default;
  // longerSide <= 0 sets no bound.
  WorkingScale(cv::Size frame, int longerSide);
  // Between a frame and an image of it at another size: each axis by the
  // ratio of the sizes.
  WorkingScale(cv::Size frame, cv::Size image);
  // A frame reduced by a power of two (frame_reduction.h), pixel centres
  // mapped as libjpeg's scaled decoding places them; 1 scales nothing.
  static WorkingScale reduced(cv::Size frame, int reduction);

  bool scales() const { return scales_; }
  cv::Size workingSize() const { return working_; }

  // The frame at the working resolution (area averaging), or the frame itself
  // where it has that size already (an image read reduced may).
  cv::Mat toWorking(const cv::Mat& frame) const;
  // The part `window` (in working pixels) of the frame at the working
  // resolution, made of the frame's pixels under it alone: the whole
  // frame's working pixels there but for rounding at the window's edges.
  cv::Mat toWorking(const cv::Mat& frame, const cv::Rect& window) const;
  BBox toWorking(const BBox& region) const;
  // A null box stays null.
  BBox toFrame(const BBox& region) const;

 private:
  bool scales_ = false;
  cv::Size working_;
  double sx_ = 1;
  double sy_ = 1;
};
