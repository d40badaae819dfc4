#include "detector/feature_split.h"

#include <algorithm>

namespace {

// The mask is distrusted only for types with at most this many inside features.
constexpr size_t kSmallInsideSet = 99;

bool maskMarks(const cv::Mat& mask, const cv::Point2f& p) {
  const int row = int(p.y), col = int(p.x);
  if (row < 0 || col < 0 || row >= mask.rows || col >= mask.cols) return false;
  return mask.at<unsigned char>(row, col) != 0;
}

}  // namespace

FeatureSplit splitFeatures(const std::vector<cv::KeyPoint>& keypoints, const cv::Mat& descriptors,
                           const BBox& region, const cv::Point2f& centre,
                           const cv::Mat& objectMask, bool useSegmentation) {
  FeatureSplit split;
  std::vector<cv::KeyPoint> insideKeypoints;
  cv::Mat insideDescriptors;
  const size_t n = std::min(keypoints.size(), size_t(descriptors.rows));
  for (size_t i = 0; i < n; ++i) {
    const cv::Point2f p = keypoints[i].pt;
    const cv::Mat row = descriptors.row(int(i));
    if (!region.containsStrictly(p)) {
      split.backgroundDescriptors.push_back(row);
      continue;
    }
    cv::KeyPoint relative = keypoints[i];
    relative.pt = p - centre;
    insideKeypoints.push_back(relative);
    insideDescriptors.push_back(row);
    if (!useSegmentation || maskMarks(objectMask, p)) {
      split.modelKeypoints.push_back(relative);
      split.modelDescriptors.push_back(row);
    }
  }
  if (split.modelKeypoints.size() < insideKeypoints.size() / 2 &&
      insideKeypoints.size() <= kSmallInsideSet) {
    split.modelKeypoints = std::move(insideKeypoints);
    split.modelDescriptors = insideDescriptors;
  }
  return split;
}
