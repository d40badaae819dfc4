#pragma once

#include <opencv2/core.hpp>

#include "base/exchange_runner.h"

// A stand-in for the tracker that moves the region sideways by a step the
// frame's width picks (-1, 0 or 1 pixel): the driving code under test sees
// regions change without a real tracker's cost.
class ShiftingTracker : public FrameTracker {
 public:
  void init(cv::Mat&, BBox& region) override { current = region; }
  BBox track(cv::Mat& image) override {
    const float step = float(image.cols % 3) - 1;
    for (cv::Point2f* p : {&current.tl, &current.tr, &current.bl, &current.br}) p->x += step;
    return current;
  }
  BBox current;
};
