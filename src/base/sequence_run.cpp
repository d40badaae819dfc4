/*
 * Runs a tracker one frame at a time and answers each frame with a region, even when the frame is
 * unusable. The first non-empty image moves the phase from waiting to tracking or untrackable, and
 * it stays there. Only a tracked frame replaces the region kept for the answer, so the other
 * branches repeat the earlier one.
 */
#include "base/sequence_run.h"

#include <iostream>

#include "base/region_limits.h"
#include "base/stage_profile.h"

SequenceRun::SequenceRun(FrameTracker& tracker, const BBox& initial)
    : tracker_(tracker), initial_(initial), last_(initial) {}

const BBox& SequenceRun::next(cv::Mat& image, cv::Size frameSize) {
  ++frame_;
  tracked_ = false;
  if (frameSize.empty()) frameSize = image.size();
  if (image.empty()) {
    std::cerr << "Frame " << frame_ << " is empty or unreadable; keeping the previous region."
              << std::endl;
  } else if (phase_ == Phase::waitingForFirstFrame) {
    frameSize_ = frameSize;
    if (regionTrackable(initial_, frameSize_)) {
      StageTimer timer(Stage::init);
      // The starting frame still answers with last_, a separate copy, even if the tracker changes
      // initial_, which it receives by reference.
      tracker_.initFrame(image, frameSize_, initial_);
      phase_ = Phase::tracking;
    } else {
      std::cerr << "Initial region covers no pixel of the " << frameSize_.width << "x"
                << frameSize_.height << " frame or is far larger than it; reporting it for every"
                << " frame." << std::endl;
      phase_ = Phase::untrackable;
    }
  } else if (phase_ == Phase::tracking && frameSize != frameSize_) {
    std::cerr << "Frame " << frame_ << " is " << frameSize.width << "x" << frameSize.height
              << " instead of " << frameSize_.width << "x" << frameSize_.height
              << "; keeping the previous region." << std::endl;
  } else if (phase_ == Phase::tracking) {
    last_ = tracker_.trackFrame(image, frameSize_);
    tracked_ = true;
    stage_profile::countFrame();
  }
  return last_;
}
