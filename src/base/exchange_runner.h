#pragma once

#include <opencv2/core.hpp>

#include "base/bbox.h"
#include "base/vot.h"

// Anything that follows one object through a sequence of frames.
class FrameTracker {
 public:
  virtual ~FrameTracker() = default;
  virtual void init(cv::Mat& image, BBox& region) = 0;
  virtual BBox track(cv::Mat& image) = 0;
};

// The driver loop of the file exchange: the initial region is the first result
// line, and every later frame of the list gets exactly one line.
//
// Frames that cannot be used (empty, unreadable, or of another size than the
// first usable one) are reported on standard error and get the previous region;
// the tracker never sees them. When the first frame is unusable the tracker
// starts on the first usable one with the initial region. An initial region
// that cannot be tracked (see region_limits.h) is reported and repeated for
// every frame.
void runExchange(VOT& vot, FrameTracker& tracker);
