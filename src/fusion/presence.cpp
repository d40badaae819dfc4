#include "fusion/presence.h"

#include <algorithm>
#include <cmath>

Presence framePresence(const PresenceEvidence& evidence) {
  if (!evidence.outputInFrame) return {};
  if (evidence.detectionUsed) return {true, 1.0};
  const double allWrong = evidence.allWrongProbability;
  const double confidence = std::isfinite(allWrong) ? 1.0 - allWrong : 0.0;
  return {evidence.mostProbablePattern != 0, std::min(1.0, std::max(0.0, confidence))};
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
