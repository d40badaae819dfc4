/*
 * Summarises, for each model descriptor in row order, its distances to arbitrary frame
 * descriptors: the index list is reshuffled, its first k entries become the sample, and their
 * distances give the pair.
 */
#include "detector/distance_statistics.h"

#include <cmath>
#include <numeric>
#include <utility>

#include <opencv2/features2d.hpp>

#include "detector/detection_rules.h"
#include "detector/row_selection.h"

namespace {

// In the manner of std::random_shuffle: element i swaps with one of 0 ... i.
void shuffle(std::vector<int>& indices, RandGenerator& random) {
  // Starts at 1 because element 0 could only swap with itself, so n indices take n - 1 draws.
  for (size_t i = 1; i < indices.size(); ++i)
    std::swap(indices[i], indices[size_t(random.next()) % (i + 1)]);
}

}  // namespace

std::vector<std::pair<double, double>> distanceStatistics(const cv::Mat& modelDescriptors,
                                                          const cv::Mat& frameDescriptors,
                                                          int normType, RandGenerator& random) {
  std::vector<std::pair<double, double>> stats;
  const int n = frameDescriptors.rows;
  const int k = distanceSampleSize(n);
  if (k <= 0) {
    // No frame feature to compare with: every distance is as likely as any.
    stats.assign(size_t(modelDescriptors.rows), {0.0, 0.0});
    return stats;
  }
  cv::BFMatcher matcher(normType, false);
  std::vector<int> indices(static_cast<size_t>(n));
  std::iota(indices.begin(), indices.end(), 0);
  for (int j = 0; j < modelDescriptors.rows; ++j) {
    shuffle(indices, random);
    const cv::Mat sample =
        selectRows(frameDescriptors, std::vector<int>(indices.begin(), indices.begin() + k));
    std::vector<std::vector<cv::DMatch>> matches;
    // Asking for k neighbours among k sampled rows yields the distance to every one of them, not
    // just the closest.
    matcher.knnMatch(modelDescriptors.row(j), sample, matches, k);
    const std::vector<cv::DMatch>& nearest = matches[0];  // one query row, k sorted matches
    double sum = 0.0;
    for (const cv::DMatch& m : nearest) sum += m.distance;
    const double mean = sum / k;
    double squares = 0.0;
    for (const cv::DMatch& m : nearest) squares += (m.distance - mean) * (m.distance - mean);
    // Divides by k, not k - 1, so a single sample gives deviation 0; distances 2, 4 and 6 give
    // mean 4 and deviation sqrt(8 / 3).
    stats.emplace_back(mean, std::sqrt(squares / k));
  }
  return stats;
}
