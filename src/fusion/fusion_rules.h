#pragma once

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

// The region to report: the fused one, unless it is null or not finite, in
// which case the previous answer stands.
BBox usableOr(const BBox& result, const BBox& previous);
