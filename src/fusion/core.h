#pragma once

#include <opencv2/core.hpp>

#include "bbox.h"
#include "properties.h"

// The fusion core. Until the components land it reports the initial region.
class Core {
 public:
  Core() = default;
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  void init(cv::Mat& image, BBox& region, Properties& properties);
  BBox track(cv::Mat& image);

 private:
  BBox initialRegion;
};
