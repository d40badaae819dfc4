#include "fusion/presence.h"

#include <algorithm>
#include <cmath>

namespace {

// Probabilities this close to 0 or 1 are as sure as the model ever is.
constexpr double surest = 1e-6;

double logistic(double x) { return 1.0 / (1.0 + std::exp(-x)); }

}  // namespace

// Fitted by logistic regression on the frames of the cases of
// tools/eval/model-table, each frame labelled by whether the output overlaps
// the truth by more than 0.3 (Brier score 0.150 against 0.204 unmapped; the
// designed model's probability says little).
ConfidenceCalibration designedModelCalibration() { return {-0.309, 0.0867, 0.991}; }

// The same for the learning model (Brier score 0.105 against 0.182 unmapped,
// each sequence's figure fitted on the others): its all-wrong state is often
// held while the output is still on the object.
ConfidenceCalibration learningModelCalibration() { return {0.919, 0.167, 0.995}; }

Presence framePresence(const PresenceEvidence& evidence, const ConfidenceCalibration& calibration) {
  if (!evidence.outputInFrame) return {};
  if (evidence.detectionUsed) return {true, calibration.detection};
  const double allWrong = evidence.allWrongProbability;
  if (!std::isfinite(allWrong)) return {};
  const double p = std::clamp(1.0 - allWrong, surest, 1.0 - surest);
  const double confidence =
      logistic(calibration.intercept + calibration.slope * std::log(p / (1.0 - p)));
  return {confidence >= 0.5, confidence};
}

Presence componentPresence(bool outputInFrame) {
  if (!outputInFrame) return {};
  return {true, 1.0};
}

double allWrongShare(const cv::Mat& belief) {
  const double total = belief.empty() ? 0.0 : cv::sum(belief)[0];
  if (!(total > 0) || !std::isfinite(total)) return std::numeric_limits<double>::quiet_NaN();
  return belief.at<double>(belief.rows * belief.cols - 1) / total;
}
