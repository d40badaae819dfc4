#include "colortracker/size_and_confidence.h"

#include <algorithm>
#include <cmath>

namespace {

const double kScaleCheckThreshold = 0.05;     // |ln s| that asks for a backward run
const double kScaleAgreementLimit = 0.1;      // |ln(s * sb)| still counted as cancelling
// Share of the scaled size in the new size, and of the old size; the second
// pair when the scale was not confirmed and the nominal size takes a share.
const double kFollowedScaleWeight = 0.3, kKeptSizeWeight = 0.7;
const double kPulledScaleWeight = 0.1, kPulledKeptSizeWeight = 0.9;
const double kNominalPullRate = 0.1;
const int kFreeIterations = 3;                // iterations that cost no confidence
const double kConfidenceFloor = 0.1;

}  // namespace

bool needsBackwardCheck(double scale) { return std::fabs(std::log(scale)) > kScaleCheckThreshold; }

double adaptedSize(double size, double scale, std::optional<double> backwardScale, double alpha,
                   double nominal) {
  if (backwardScale && std::fabs(std::log(scale * *backwardScale)) > kScaleAgreementLimit)
    return kPulledScaleWeight * scale * size + (kPulledKeptSizeWeight - alpha) * size +
           alpha * nominal;
  return kFollowedScaleWeight * scale * size + kKeptSizeWeight * size;
}

double nominalPullWeight(double width, double nominalWidth) {
  return kNominalPullRate * nominalWidth / float(width);
}

double trackingConfidence(double backgroundSimilarity, int iterations) {
  const double penalty = std::max(0, iterations - kFreeIterations) / double(kMeanShiftIterationLimit);
  const double confidence = (1.0 - backgroundSimilarity) * (1.0 - penalty);
  return confidence < kConfidenceFloor ? 0.0 : confidence;
}
