/*
 * Forwards frames to the tracker and keeps its latest region, confidence and presence for the
 * driver. The plain init and track calls pass the image's own size as the frame size. Only the
 * tracker's own error type is caught; other exceptions reach the caller.
 */
#include "driver/driver_tracker.h"

#include <iostream>

#include "api/region_conversion.h"

DriverTracker::DriverTracker(const fusiontracker::Config& config, std::ostream* commentary)
    : tracker_(config, commentary),
      trackedSide_(config.component().empty() ? int(config.get("fusion_trackedSide")) : 0) {}

void DriverTracker::init(cv::Mat& image, BBox& region) { initFrame(image, image.size(), region); }

BBox DriverTracker::track(cv::Mat& image) { return trackFrame(image, image.size()); }

void DriverTracker::initFrame(cv::Mat& image, cv::Size frameSize, BBox& region) {
  // Set before the tracker runs, so that a failed init still leaves trackFrame a region to return.
  last_ = region;
  confidence_ = std::numeric_limits<double>::quiet_NaN();
  present_ = true;
  try {
    tracker_.init(image, frameSize, toRegion(region));
  } catch (const fusiontracker::Error& e) {
    std::cerr << e.what() << std::endl;
  }
}

BBox DriverTracker::trackFrame(cv::Mat& image, cv::Size frameSize) {
  try {
    const fusiontracker::Result result = tracker_.update(image, frameSize);
    // Reached only when update did not throw, so last_ is never half updated.
    last_ = toBBox(result.region);
    confidence_ = result.confidence;
    present_ = result.present;
  } catch (const fusiontracker::Error& e) {
    std::cerr << e.what() << std::endl;
    confidence_ = 0;
    present_ = false;
  }
  return last_;
}
