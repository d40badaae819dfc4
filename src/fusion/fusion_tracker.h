#pragma once

#include "base/properties.h"
#include "base/sequence_run.h"
#include "fusion/core.h"

// The whole fusion as a tracker that the drivers can run.
class FusionTracker : public FrameTracker {
 public:
  explicit FusionTracker(const Properties& properties) : properties_(properties) {}
  void init(cv::Mat& image, BBox& region) override { core_.init(image, region, properties_); }
  BBox track(cv::Mat& image) override { return core_.track(image); }

 private:
  Properties properties_;
  Core core_;
};
