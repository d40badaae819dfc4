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

  // Frames whose longer side is at least twice this many pixels may be read
  // reduced for this tracker (frame_reduction.h) and given to the two calls
  // below, which take the frame's own size beside its image; 0, as for every
  // tracker that does not say otherwise: frames come whole, and the two calls
  // are init and track.
  virtual int trackedSide() const { return 0; }
  virtual void initFrame(cv::Mat& image, cv::Size frameSize, BBox& region) {
    (void)frameSize;
    init(image, region);
  }
  virtual BBox trackFrame(cv::Mat& image, cv::Size frameSize) {
    (void)frameSize;
    return track(image);
  }
};

// One run of a tracker from an initial region, frame by frame, with the rules
// every driver shares:
//
// Frames that cannot be used (empty, unreadable, or of another size than the
// first usable one; the size of a frame read reduced is its own) are reported
// on standard error and get the previous region;
// the tracker never sees them. The tracker starts on the first usable frame
// with the initial region. An initial region that cannot be tracked (see
// region_limits.h) is reported and repeated for every frame.
class SequenceRun {
 public:
  SequenceRun(FrameTracker& tracker, const BBox& initial);

  // The region of the next frame of the run (the first is frame 1): `image`,
  // of the frame's own size `frameSize`, or smaller where it was read reduced
  // (an empty size: the image's).
  const BBox& next(cv::Mat& image, cv::Size frameSize = cv::Size());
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
