/*
 * Lets a driver run the public tracker on BBox regions, reporting each ftrack::Error on std::cerr
 * instead of passing it on.
 */
#include "api/driver_tracker.h"

#include <iostream>

#include "api/region_conversion.h"

DriverTracker::DriverTracker(const ftrack::Config& config, std::ostream* commentary)
    : tracker_(config, commentary) {}

void DriverTracker::init(cv::Mat& image, BBox& region) {
  // Stored before the start, so that track has a region to return even if init fails.
  last_ = region;
  try {
    tracker_.init(image, toRegion(region));
  } catch (const ftrack::Error& e) {
    std::cerr << e.what() << std::endl;
  }
}

BBox DriverTracker::track(cv::Mat& image) {
  try {
    last_ = toBBox(tracker_.update(image).region);
  } catch (const ftrack::Error& e) {
    std::cerr << e.what() << std::endl;
  }
  return last_;
}
