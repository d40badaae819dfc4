#pragma once

#include <limits>

#include <opencv2/core.hpp>

#include "base/bbox.h"

// Anything that follows one object through a sequence of frames.
class FrameTracker {
 public:
  virtual ~FrameTracker() = default;
  virtual void init(cv::Mat& image, BBox& region) = 0;
  virtual BBox track(cv::Mat& image) = 0;
  // How sure the tracker is of the region it gave last, from 0 to 1; not a
  // number where it has no such measure.
  virtual double confidence() const { return std::numeric_limits<double>::quiet_NaN(); }
};

// One run of a tracker from an initial region, frame by frame, with the rules
// every driver shares:
//
// Frames that cannot be used (empty, unreadable, or of another size than the
// first usable one) are reported on standard error and get the previous region;
// the tracker never sees them. The tracker starts on the first usable frame
// with the initial region. An initial region that cannot be tracked (see
// region_limits.h) is reported and repeated for every frame.
class SequenceRun {
 public:
  SequenceRun(FrameTracker& tracker, const BBox& initial);

  // The region of the next frame of the run (the first is frame 1).
  const BBox& next(cv::Mat& image);
  // Whether the tracker tracked the last frame, rather than starting on it or
  // never seeing it; what it says of that frame holds only then.
  bool tracked() const { return tracked_; }

 private:
  enum class Phase { waitingForFirstFrame, tracking, untrackable };

  FrameTracker& tracker_;
  BBox initial_, last_;
  Phase phase_ = Phase::waitingForFirstFrame;
  cv::Size frameSize_;
  int frame_ = 0;
  bool tracked_ = false;
};
