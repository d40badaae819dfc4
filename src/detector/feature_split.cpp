/*
 * Sorts one type's features into background rows and model candidates in a single pass, then
 * settles whether the mask's choice stands before copying descriptors.
 */
#include "detector/feature_split.h"

#include <algorithm>
#include <vector>

#include "detector/row_selection.h"

namespace {

// The mask is distrusted only for types with at most this many inside features.
constexpr size_t kSmallInsideSet = 99;

// Coordinates are truncated: (12.7, 5.2) reads row 5, column 12. A point off the mask counts as
// unmarked.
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
  std::vector<int> inside, model;
  const size_t n = std::min(keypoints.size(), size_t(descriptors.rows));
  for (size_t i = 0; i < n; ++i) {
    const cv::Point2f p = keypoints[i].pt;
    if (!region.containsStrictly(p)) {
      split.backgroundRows.push_back(int(i));
      continue;
    }
    cv::KeyPoint relative = keypoints[i];
    relative.pt = p - centre;
    insideKeypoints.push_back(relative);
    inside.push_back(int(i));
    if (!useSegmentation || maskMarks(objectMask, p)) {
      split.modelKeypoints.push_back(relative);
      model.push_back(int(i));
    }
  }
  // The half is rounded down: of 7 inside features, 2 marked trigger the fallback, 3 do not. A
  // lone unmarked feature never does, leaving the model empty.
  if (split.modelKeypoints.size() < insideKeypoints.size() / 2 &&
      insideKeypoints.size() <= kSmallInsideSet) {
    // Keypoints and row numbers are replaced together, so descriptor row i still belongs to
    // keypoint i.
    split.modelKeypoints = std::move(insideKeypoints);
    model = inside;
  }
  split.modelDescriptors = selectRows(descriptors, model);
  return split;
}
