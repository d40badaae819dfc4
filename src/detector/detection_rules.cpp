#include "detector/detection_rules.h"

#include <algorithm>
#include <cmath>

#include "fot/robust_estimator.h"

namespace {

// Below this many frame features the sample is all of them, capped at 100;
// above it a tenth of them.
constexpr int kFullSampleLimit = 1009;
constexpr int kSampleCap = 100;

constexpr double kRichTypeRatio = 1.5;
constexpr double kRichTypeFactor = 0.3;
constexpr double kMaxMinInliers = 10.0;

constexpr double kMinMatchWeight = 0.5;

constexpr double kBackgroundRatio = 0.8;
constexpr double kChanceLimit = 0.99;

// Angles are converted with this float, not with pi; the factor depends on it.
constexpr float kPi = 3.14f;
constexpr double kUprightTolerance = 20.0;
constexpr double kFloorScore = 5.01;

}  // namespace

// 50 features give 50, 1009 give 100 and 1010 give 101, so the size barely jumps at the limit.
int distanceSampleSize(int n) {
  if (n <= kFullSampleLimit) return std::min(n, kSampleCap);
  return n / 10;
}

double minInliersForModel(const std::vector<int>& modelSizes) {
  if (modelSizes.empty()) return 0.0;
  const double type0 = modelSizes[0];
  double factor = 1.0, best = 0.0;
  for (size_t t = 0; t < modelSizes.size(); ++t) {
    best = std::max(best, factor * modelSizes[t]);
    // The reduced factor applies from the next type on and is never restored. Sizes 85, 200, 90
    // contribute 85, 60 and 27, so the result is floor(8.5) = 8.
    if (t + 1 < modelSizes.size() && modelSizes[t + 1] / type0 > kRichTypeRatio)
      factor = kRichTypeFactor;
  }
  return 0.1 * best > kMaxMinInliers ? kMaxMinInliers : std::floor(0.1 * best);
}

double matchWeight(int typeRows, int type0Rows) {
  const double u = double(typeRows) / double(type0Rows);
  if (u <= 1.0) return 1.0;
  // With 100 rows in type 0, 150 rows weigh 0.67, and 200 or more weigh 0.5.
  return std::max(1.0 / u, kMinMatchWeight);
}

bool passesBackgroundTest(double distance, double backgroundDistance) {
  return kBackgroundRatio * backgroundDistance > distance;
}

bool passesChanceTest(double distance, double mean, double deviation) {
  const double offset = distance - mean;
  // Passes beyond about 3.03 deviations on either side of the mean. With zero deviation any
  // non-zero offset passes, while a zero offset gives NaN and fails.
  return 1.0 - std::exp(-(offset * offset) / (2.0 * deviation * deviation)) > kChanceLimit;
}

double certainChanceFailureReach(double deviation) {
  // 1 - exp(-x) > limit where x > ln(1 / (1 - limit)), x = offset^2 / (2 deviation^2);
  // a millionth short, the test's exponential is 9e-8 of the limit away.
  static const double reach = std::sqrt(2.0 * std::log(1.0 / (1.0 - kChanceLimit))) * (1.0 - 1e-6);
  return std::abs(deviation) * reach;
}

BBox mapRegion(const BBox& box, const std::vector<float>& m) {
  BBox result;
  result.tl = RobustEstimator::mapPoint(m, box.tl);
  result.tr = RobustEstimator::mapPoint(m, box.tr);
  result.bl = RobustEstimator::mapPoint(m, box.bl);
  result.br = RobustEstimator::mapPoint(m, box.br);
  return result;
}

double rotationFactor(const BBox& region) {
  const bool tlUpper = region.tl.y <= region.bl.y;
  const cv::Point2f& upper = tlUpper ? region.tl : region.bl;
  const cv::Point2f& lower = tlUpper ? region.bl : region.tl;
  const double dx = lower.x - upper.x, dy = lower.y - upper.y;
  const double len = std::sqrt(dx * dx + dy * dy);
  // A zero-length side gives NaN here, and NaN is not beyond the tolerance.
  const double theta = std::acos(float(dx / len));
  // A vertical side gives about 0 and a horizontal one 90, hence factor 9. The factor jumps from 1
  // to just over 2 at the tolerance.
  const double deviation = std::fabs(float(theta * 180.0 / double(kPi) - 90.0));
  return deviation > kUprightTolerance ? deviation / 10.0 : 1.0;
}

double acceptanceThreshold(double minInliers, const BBox& region) {
  return std::max(minInliers, kFloorScore) * rotationFactor(region);
}

bool isDetectionAccepted(double score, double minInliers, const BBox& region) {
  return score >= acceptanceThreshold(minInliers, region);
}
