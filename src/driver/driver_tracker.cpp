/*
 * Adapts the API's tracker to the FrameTracker interface, turning its errors into messages and a
 * kept region so that a run can go on.
 */
#include "driver/driver_tracker.h"

#include <iostream>

#include "api/region_conversion.h"

DriverTracker::DriverTracker(const fusiontracker::Config& config, std::ostream* commentary)
    : tracker_(config, commentary) {}

void DriverTracker::init(cv::Mat& image, BBox& region) {
  // Set before the call that may throw, so that track has a region to return even after a failed
  // init.
  last_ = region;
  confidence_ = std::numeric_limits<double>::quiet_NaN();
  present_ = true;
  try {
    tracker_.init(image, toRegion(region));
  } catch (const fusiontracker::Error& e) {
    std::cerr << e.what() << std::endl;
  }
}

BBox DriverTracker::track(cv::Mat& image) {
  try {
    const fusiontracker::Result result = tracker_.update(image);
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
