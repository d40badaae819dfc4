#pragma once

#include <iosfwd>
#include <limits>

#include <fusiontracker/tracker.h>

#include "base/sequence_run.h"

// The API's tracker as the FrameTracker of the drivers (the file exchange, the
// TraX server, videos), which hand it only usable frames and regions. An
// error from within the tracking is reported on standard error and the
// previous region stands.
class DriverTracker : public FrameTracker {
 public:
  DriverTracker(const fusiontracker::Config& config, std::ostream* commentary);
  void init(cv::Mat& image, BBox& region) override;
  BBox track(cv::Mat& image) override;
  // The whole tracker takes frames read reduced to its tracked side (the
  // setting fusion_trackedSide); a component alone takes them whole.
  int trackedSide() const override { return trackedSide_; }
  void initFrame(cv::Mat& image, cv::Size frameSize, BBox& region) override;
  BBox trackFrame(cv::Mat& image, cv::Size frameSize) override;
  // The result's confidence in the last tracked region (0 when tracking it
  // failed); none for the initial one.
  double confidence() const override { return confidence_; }
  // Whether the last tracked region holds the object; the initial one does.
  bool present() const { return present_; }

 private:
  fusiontracker::Tracker tracker_;
  int trackedSide_;
  BBox last_;
  double confidence_ = std::numeric_limits<double>::quiet_NaN();
  bool present_ = true;
};
