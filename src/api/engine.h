#pragma once

#include <iosfwd>
#include <memory>

#include <opencv2/core.hpp>

#include <fusiontracker/tracker.h>

#include "base/bbox.h"

// What a Tracker runs: the fusion core or one component alone. It is given
// only frames and regions that the Tracker has checked: images of frames of
// `frameSize`, the first frame's, at that size or read reduced.
class Engine {
 public:
  virtual ~Engine() = default;
  virtual void init(cv::Mat& frame, cv::Size frameSize, BBox& region) = 0;
  virtual fusiontracker::Result track(cv::Mat& frame, cv::Size frameSize) = 0;
};

std::unique_ptr<Engine> makeEngine(const fusiontracker::Config::Record& config, std::ostream& commentary);
