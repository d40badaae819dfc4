#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "base/bbox.h"

// One feature type's share of the first frame: the object model (positions
// relative to the region's centre) and which rows are the background's.
struct FeatureSplit {
  std::vector<cv::KeyPoint> modelKeypoints;
  cv::Mat modelDescriptors;
  std::vector<int> backgroundRows;  // ascending
};

// Splits the features of one type by the initial region and the object mask
// (8-bit, frame-sized; non-zero on the object). A feature on or outside the
// region's outline is background; one inside joins the model when the mask
// marks it or when `useSegmentation` is false. When the mask keeps fewer than
// half of a small set of inside features, it is distrusted for this type and
// every inside feature joins the model.
FeatureSplit splitFeatures(const std::vector<cv::KeyPoint>& keypoints, const cv::Mat& descriptors,
                           const BBox& region, const cv::Point2f& centre,
                           const cv::Mat& objectMask, bool useSegmentation);
