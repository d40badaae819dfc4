#pragma once

#include <functional>
#include <vector>

#include "base/bbox.h"

// The fusion's decisions on one frame, apart from the components that produce
// the regions. Regions are indexed as in the core: 0 the detection, 1 the flock
// of trackers, 2 the correlation filter, 3 the colour tracker; tracker k of the
// model sits at regions[k + 1].

// Two regions agree when their overlap exceeds one half.
bool regionsAgree(BBox a, BBox b);

// Pairwise agreement of the three trackers.
struct TrackerAgreement {
  bool flockFilter = false;
  bool flockColour = false;
  bool filterColour = false;

  // Bit k' of mask k is set when trackers k and k' agree; bit k always is.
  std::vector<int> masks() const;
  // Whether tracker k agrees with at least one other tracker.
  bool agreesWithAnother(int k) const;
};

TrackerAgreement pairwiseAgreement(const std::vector<BBox>& regions);

// Whether the detection D = regions[0] is to be used: it must exist and either
// agree with some tracker or not be contradicted by the model's previous verdict
// (more than one tracker held correct, or the one held correct agreeing with
// another tracker).
bool detectionUsable(const std::vector<BBox>& regions, const std::vector<bool>& trackersCorrect,
                     const TrackerAgreement& agreement);

// What a frame's detection is to the fusion.
enum class DetectionUse {
  none,
  skipped,
  used,
  // Used although it agrees with no tracker: it moves the trackers but teaches
  // the fusion's appearance model nothing, as it may be another object.
  usedAgainstTrackers,
};

// The detection's own scores against the fusion's appearance model: the
// measurements of a tracker's first two observation values.
struct DetectionScores {
  double templateScore = 0;
  double colourSimilarity = 0;
};

// What a rule may read to decide on a frame's detection.
struct DetectionEvidence {
  const std::vector<BBox>& regions;
  // The model's verdict and probabilities of its previous step.
  const std::vector<bool>& trackersCorrect;
  const std::vector<double>& marginals;
  const TrackerAgreement& agreement;
  // This frame's observation values, three per tracker.
  const std::vector<double>& observations;
  // Measured only when a rule asks for them.
  std::function<DetectionScores()> detectionScores;
};

using DetectionRule = DetectionUse (*)(const DetectionEvidence&);

// detectionUsable as a rule.
DetectionUse verdictDetectionUse(const DetectionEvidence& evidence);

// How each tracker is moved onto a used detection.
struct DetectionMoves {
  // Adjusted keeps the flock's local trackers where enough of them were
  // inliers; reset lays them anew on the detection.
  enum class Flock { adjusted, reset };
  // checkSize re-initialises the filter only when the detection's size is far
  // from its own; relearn centres it on the detection and learns it there.
  enum class Filter { kept, checkSize, relearn };
  // The colour tracker is moved onto the detection, its colour model blended
  // towards the detection's with a small or a large weight, or left as it is;
  // or it is left where it is.
  enum class Colour { kept, blendSlightly, blendMostly, keepModel };
  Flock flock = Flock::reset;
  Filter filter = Filter::relearn;
  Colour colour = Colour::blendMostly;
};

using MovesRule = DetectionMoves (*)(const bool agrees[3]);

// A tracker that agrees with the detection follows it closely, one that does
// not starts afresh on it, and the colour tracker blends its model towards it.
DetectionMoves followingMoves(const bool agrees[3]);

// The output of a tracking frame from the most probable correctness pattern
// (bit 2 the flock, bit 1 the filter, bit 0 the colour tracker).
struct FusedRegion {
  BBox region;
  // The position in `regions` of the tracker picked by its marginal probability
  // when no tracker is held correct and none agree; -1 otherwise. Null when no
  // marginal probability is defined.
  int selected = -1;
  // The trackers whose regions make the output, as a correctness pattern.
  int used = 0;
};

FusedRegion fuseTrackingFrame(int pattern, const std::vector<BBox>& regions,
                              const TrackerAgreement& agreement,
                              const std::vector<double>& marginalProb);

// What a rule may read to make a tracking frame's output.
struct TrackingEvidence {
  // The correctness pattern of the model's most probable state.
  int pattern;
  const std::vector<BBox>& regions;
  const TrackerAgreement& agreement;
  const std::vector<double>& marginals;
};

using OutputRule = FusedRegion (*)(const TrackingEvidence& evidence);

// fuseTrackingFrame as a rule.
FusedRegion verdictOutput(const TrackingEvidence& evidence);

// The tracker with the largest marginal probability alone, a later tracker
// winning a tie.
FusedRegion mostProbableTracker(const std::vector<BBox>& regions,
                                const std::vector<double>& marginalProb);

// The trackers of the most probable state, as in fuseTrackingFrame.
BBox blendOfPattern(int pattern, const std::vector<BBox>& regions, int& used);

// The region to report: the fused one, unless it is null or not finite, in
// which case the previous answer stands.
BBox usableOr(const BBox& result, const BBox& previous);
