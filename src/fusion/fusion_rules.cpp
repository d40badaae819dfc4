/*
 * Decides from the regions and the model's verdict whether a detection is used, how the trackers
 * move onto it and which of them make the output. For a tracking frame, control runs from
 * verdictOutput to fuseTrackingFrame, which tries the correctness pattern, then pairwise
 * agreement, then the largest marginal probability. The functions keep no state. Correctness
 * patterns hold tracker 0 in the highest of three bits, whereas the agreement masks hold tracker k
 * in bit k, so the two must not be mixed.
 */
#include "fusion/fusion_rules.h"

#include <cmath>

namespace {

constexpr int numTrackers = 3;

// Pattern 6, binary 110, holds trackers 0 and 1 correct and tracker 2 wrong.
bool correctInPattern(int pattern, int k) { return (pattern >> (numTrackers - 1 - k)) & 1; }

// One tracker gives its own region, two their mean, three a quarter each to
// the first two and a half to the last.
template <typename Chosen>
BBox blendChosen(const std::vector<BBox>& regions, Chosen chosen, int& used) {
  BBox result{};
  for (int k = 0; k < numTrackers; ++k) {
    if (!chosen(k)) continue;
    used |= 1 << (numTrackers - 1 - k);
    BBox region = regions[k + 1];
    // A null result means that nothing has been taken yet, so a chosen region that is itself null
    // is replaced by the next one, though its bit stays set in used.
    if (result.isNull())
      result = region;
    else
      result.averageWithBBox(region, 0.5);
  }
  return result;
}

}  // namespace

bool regionsAgree(BBox a, BBox b) { return a.overlapGeneral(b) > 0.5; }

// When only the flock and the colour tracker agree, the masks are 5, 2 and 5.
std::vector<int> TrackerAgreement::masks() const {
  return {1 + 2 * flockFilter + 4 * flockColour, flockFilter + 2 + 4 * filterColour,
          flockColour + 2 * filterColour + 4};
}

bool TrackerAgreement::agreesWithAnother(int k) const {
  switch (k) {
    case 0: return flockFilter || flockColour;
    case 1: return flockFilter || filterColour;
    default: return flockColour || filterColour;
  }
}

TrackerAgreement pairwiseAgreement(const std::vector<BBox>& r) {
  TrackerAgreement a;
  a.flockFilter = regionsAgree(r[1], r[2]);
  a.flockColour = regionsAgree(r[1], r[3]);
  a.filterColour = regionsAgree(r[2], r[3]);
  return a;
}

bool detectionUsable(const std::vector<BBox>& regions, const std::vector<bool>& trackersCorrect,
                     const TrackerAgreement& agreement) {
  const BBox& detection = regions[0];
  if (detection.isNull()) return false;
  for (int k = 0; k < numTrackers; ++k)
    if (regionsAgree(regions[k + 1], detection)) return true;
  // Without agreement the previous verdict decides. The index in only is read just when marked is
  // 1, where it names the single tracker held correct.
  int marked = 0, only = -1;
  for (int k = 0; k < numTrackers; ++k)
    if (trackersCorrect[k]) {
      ++marked;
      only = k;
    }
  if (marked == 0) return true;
  if (marked > 1) return false;
  return !agreement.agreesWithAnother(only);
}

DetectionUse verdictDetectionUse(const DetectionEvidence& evidence) {
  // detectionUsable refuses a null detection too; testing it first keeps a missing detection apart
  // from one passed over.
  if (evidence.regions[0].isNull()) return DetectionUse::none;
  return detectionUsable(evidence.regions, evidence.trackersCorrect, evidence.agreement)
             ? DetectionUse::used
             : DetectionUse::skipped;
}

DetectionMoves followingMoves(const bool agrees[3]) {
  using M = DetectionMoves;
  return {agrees[0] ? M::Flock::adjusted : M::Flock::reset,
          agrees[1] ? M::Filter::checkSize : M::Filter::relearn,
          agrees[2] ? M::Colour::blendSlightly : M::Colour::blendMostly};
}

// Bits are added to used without clearing it, so the caller must start it at 0, as FusedRegion
// does.
BBox blendOfPattern(int pattern, const std::vector<BBox>& regions, int& used) {
  return blendChosen(regions, [&](int k) { return correctInPattern(pattern, k); }, used);
}

FusedRegion fuseTrackingFrame(int pattern, const std::vector<BBox>& regions,
                              const TrackerAgreement& agreement,
                              const std::vector<double>& marginalProb) {
  FusedRegion fused;
  if (pattern != 0) {
    fused.region = blendOfPattern(pattern, regions, fused.used);
    return fused;
  }
  // Agreement need not be mutual among all three: if the filter agrees with both others but they
  // not with each other, all three are blended. With flockFilter alone, used becomes 6.
  if (agreement.flockFilter || agreement.flockColour || agreement.filterColour) {
    fused.region =
        blendChosen(regions, [&](int k) { return agreement.agreesWithAnother(k); }, fused.used);
    return fused;
  }
  // Nobody is held correct and nobody agrees.
  return mostProbableTracker(regions, marginalProb);
}

FusedRegion verdictOutput(const TrackingEvidence& e) {
  return fuseTrackingFrame(e.pattern, e.regions, e.agreement, e.marginals);
}

FusedRegion mostProbableTracker(const std::vector<BBox>& regions,
                                const std::vector<double>& marginalProb) {
  FusedRegion fused;
  // Without any defined probability there is nothing to choose by, and the
  // region stays null.
  if (std::isnan(marginalProb[0]) && std::isnan(marginalProb[1]) && std::isnan(marginalProb[2]))
    return fused;
  int best = 0;
  for (int k = 1; k < numTrackers; ++k)
    if (marginalProb[k] >= marginalProb[best]) best = k;
  // The selected position counts the detection at index 0, so it is one above the tracker's
  // number: marginals 0.4, 0.7, 0.7 give best 2, selected 3 and used 1.
  fused.region = regions[best + 1];
  fused.selected = best + 1;
  fused.used = 1 << (numTrackers - 1 - best);
  return fused;
}

BBox usableOr(const BBox& result, const BBox& previous) {
  if (result.isNull()) return previous;
  // One non-finite coordinate in any corner rejects the whole region; the previous answer is
  // handed back unchecked.
  for (const cv::Point2f& p : {result.tl, result.tr, result.bl, result.br})
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return previous;
  return result;
}
