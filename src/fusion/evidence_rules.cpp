/*
 * Frame decisions that go by the model's marginal probabilities and the detection's own scores.
 * The functions keep no state and share one indexing: tracker k has its region at regions[k + 1],
 * its probability at marginals[k] and its observations from obs[3 * k]. fusionRulesFor puts three
 * of them in place of the defaults.
 */
#include "fusion/evidence_rules.h"

namespace {

constexpr int numTrackers = 3;

}  // namespace

FusedRegion fuseOnEvidence(const TrackingEvidence& e) {
  if (e.pattern == 0) return mostProbableTracker(e.regions, e.marginals);
  FusedRegion fused;
  fused.region = blendOfPattern(e.pattern, e.regions, fused.used);
  return fused;
}

DetectionUse supportedDetectionUse(const DetectionEvidence& evidence) {
  const std::vector<BBox>& regions = evidence.regions;
  if (regions[0].isNull()) return DetectionUse::none;
  for (int k = 0; k < numTrackers; ++k)
    if (regionsAgree(regions[k + 1], regions[0])) return DetectionUse::used;
  // Asked for only after the null and agreement exits, so a frame settled there costs no
  // measurement.
  const DetectionScores own = evidence.detectionScores();
  const std::vector<double>& obs = evidence.observations;
  bool anyHeldCorrect = false;
  double bestSum = -1.0;
  for (int k = 0; k < numTrackers; ++k) {
    const double templateScore = obs[3 * k], colourSimilarity = obs[3 * k + 1];
    if (evidence.marginals[k] > 0.5) {
      anyHeldCorrect = true;
      // Both scores must be strictly higher, and the negated test also refuses on NaN: 0.8 and 0.6
      // against 0.7 and 0.65 is skipped, although its sum is larger.
      if (!(own.templateScore > templateScore && own.colourSimilarity > colourSimilarity))
        return DetectionUse::skipped;
    }
    bestSum = std::max(bestSum, templateScore + colourSimilarity);
  }
  if (!anyHeldCorrect && !(own.templateScore + own.colourSimilarity > bestSum))
    return DetectionUse::skipped;
  return DetectionUse::usedAgainstTrackers;
}

DetectionMoves keepingMoves(const bool agrees[3]) {
  using M = DetectionMoves;
  return {agrees[0] ? M::Flock::adjusted : M::Flock::reset,
          agrees[1] ? M::Filter::kept : M::Filter::relearn,
          agrees[2] ? M::Colour::kept : M::Colour::keepModel};
}

std::vector<bool> trackersToCorrect(const std::vector<double>& marginals, double wrongBelow,
                                    double correctAbove) {
  std::vector<bool> moved(numTrackers, false);
  for (int k = 0; k < numTrackers; ++k) {
    // Negated so that a NaN marginal leaves its tracker alone. With bounds 0.3 and 0.8, marginals
    // 0.1, 0.9, 0.2 move the first and third trackers, while 0.1, 0.2, 0.2 move none.
    if (!(marginals[k] < wrongBelow)) continue;
    for (int other = 0; other < numTrackers; ++other)
      if (other != k && marginals[other] > correctAbove) moved[k] = true;
  }
  return moved;
}
