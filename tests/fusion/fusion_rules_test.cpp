/*
 * Tests how a detection and three tracker regions become one answer per frame. Pairwise agreement
 * is computed from the regions, then decides with the previous verdict whether the detection
 * counts, and with the current pattern and marginals which trackers are fused. If no tracker is
 * held correct, agreeing trackers are preferred, then the most probable one. A result that is null
 * or undefined is replaced by the previous answer as the last step.
 */
#include "fusion/fusion_rules.h"

#include <gtest/gtest.h>

namespace {

BBox box(float x, float y, float w = 20, float h = 20) {
  return BBox{{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}};
}

// A default box is the null region; in the first slot it stands for a frame without a detection.
const BBox none{};
const BBox far1 = box(0, 0), far2 = box(100, 0), far3 = box(200, 0);

// regions: detection, flock, filter, colour tracker.
std::vector<BBox> frame(BBox d, BBox flock, BBox filter, BBox colour) {
  return {d, flock, filter, colour};
}

// Agreement with one tracker is enough, even if others held correct are elsewhere. Without
// agreement, two trackers held correct block the detection, and so does the colour tracker alone
// if another tracker backs it.
TEST(DetectionUse, DecidedByAgreementAndThePreviousVerdict) {
  struct Case {
    const char* name;
    std::vector<BBox> regions;
    std::vector<bool> correct;
    bool used;
  };
  // Verdicts are in the order flock, filter, colour tracker, without a slot for the detection.
  const std::vector<bool> all(3, true), flockAndFilter{true, true, false},
      colourOnly{false, false, true}, nobody(3, false);
  const Case cases[] = {
      {"no detection", frame(none, far1, far2, far3), nobody, false},
      {"agrees only with the colour tracker", frame(far3, far1, far2, far3), all, true},
      {"contradicted by two trackers held correct", frame(box(300, 0), far1, far2, far3),
       flockAndFilter, false},
      {"colour tracker alone held correct and agreeing with the flock",
       frame(box(300, 0), far1, far2, box(1, 1)), colourOnly, false},
      {"colour tracker alone held correct and agreeing with nobody",
       frame(box(300, 0), far1, far2, far3), colourOnly, true},
      {"nobody held correct", frame(box(300, 0), far1, box(1, 0), far3), nobody, true},
  };
  for (const auto& c : cases) {
    TrackerAgreement agreement = pairwiseAgreement(c.regions);
    EXPECT_EQ(detectionUsable(c.regions, c.correct, agreement), c.used) << c.name;
  }
}

// Here the flock is the lowest bit and the colour tracker the highest: {3, 3, 4} says that flock
// and filter agree. The patterns in the fusion tests run the other way, with 0b110 for flock and
// filter, so the two must not be mixed.
TEST(AgreementMasks, SetOwnBitAndBitsOfAgreeingTrackers) {
  EXPECT_EQ(pairwiseAgreement(frame(none, far1, far2, far3)).masks(), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(pairwiseAgreement(frame(none, far1, box(1, 0), far3)).masks(),
            (std::vector<int>{3, 3, 4}));
  EXPECT_EQ(pairwiseAgreement(frame(none, far1, far1, far1)).masks(), (std::vector<int>{7, 7, 7}));
}

TEST(TrackingOutput, FusesTheTrackersHeldCorrect) {
  const std::vector<BBox> regions = frame(none, box(0, 0), box(8, 0), box(16, 0));
  const TrackerAgreement agreement = pairwiseAgreement(regions);
  // Equal marginals, so the blend follows from the pattern alone.
  const std::vector<double> marginals{0.5, 0.5, 0.5};
  struct Case {
    int pattern;
    float left;
  };
  // 110: mean of flock and filter; 111: a quarter, a quarter and a half;
  // 001: the colour tracker alone.
  for (const Case c : {Case{6, 4}, Case{7, 10}, Case{1, 16}, Case{4, 0}}) {
    FusedRegion fused = fuseTrackingFrame(c.pattern, regions, agreement, marginals);
    EXPECT_FLOAT_EQ(fused.region.tl.x, c.left) << c.pattern;
    // -1 means that no tracker was picked by probability; it holds even when the pattern names a
    // single tracker.
    EXPECT_EQ(fused.selected, -1) << c.pattern;
    EXPECT_EQ(fused.used, c.pattern);
  }
}

TEST(TrackingOutput, AllWrongFallsBackToAgreeingTrackers) {
  // Flock and filter agree, the colour tracker is elsewhere.
  const std::vector<BBox> regions = frame(none, box(0, 0), box(2, 0), far3);
  FusedRegion fused =
      fuseTrackingFrame(0, regions, pairwiseAgreement(regions), {0.1, 0.1, 0.9});
  // The mean of 0 and 2. Agreement outranks probability here: the colour tracker's 0.9 does not
  // help it.
  EXPECT_FLOAT_EQ(fused.region.tl.x, 1);
  EXPECT_EQ(fused.selected, -1);
  EXPECT_EQ(fused.used, 0b110);
}

TEST(TrackingOutput, AllWrongAndNoAgreementSelectsTheMostProbableLaterOnTies) {
  const std::vector<BBox> regions = frame(none, far1, far2, far3);
  const TrackerAgreement agreement = pairwiseAgreement(regions);
  // Flock and filter tie at 0.2 and the later one wins, so the index is 2, counted with the
  // detection at 0. In the last call the tie at 0.3 goes to the colour tracker.
  FusedRegion fused = fuseTrackingFrame(0, regions, agreement, {0.2, 0.2, 0.1});
  EXPECT_EQ(fused.selected, 2);
  EXPECT_EQ(fused.used, 0b010);
  EXPECT_EQ(fused.region.tl, far2.tl);
  EXPECT_EQ(fuseTrackingFrame(0, regions, agreement, {0.3, 0.2, 0.3}).selected, 3);
}

TEST(TrackingOutput, NullOrUndefinedResultKeepsThePreviousAnswer) {
  const BBox previous = box(5, 5);
  EXPECT_EQ(usableOr(none, previous).tl, previous.tl);
  BBox undefined = box(1, 1);
  // One undefined coordinate is enough to reject the whole region. The check compares this same
  // corner, so a NaN that slipped through would fail it.
  undefined.br.y = NAN;
  EXPECT_EQ(usableOr(undefined, previous).br, previous.br);
  EXPECT_EQ(usableOr(box(7, 7), previous).tl, box(7, 7).tl);
  // All marginals undefined: nothing is selected and the previous answer stands.
  const std::vector<BBox> regions = frame(none, far1, far2, far3);
  // With no agreement and no comparable marginal the fused region stays unusable, which is why
  // usableOr has to follow the fusion.
  FusedRegion fused = fuseTrackingFrame(0, regions, pairwiseAgreement(regions), {NAN, NAN, NAN});
  EXPECT_EQ(fused.selected, -1);
  EXPECT_EQ(fused.used, 0);
  EXPECT_EQ(usableOr(fused.region, previous).tl, previous.tl);
  // An undefined marginal never wins a comparison.
  EXPECT_EQ(fuseTrackingFrame(0, regions, pairwiseAgreement(regions), {0.3, 0.5, NAN}).selected, 2);
}

}  // namespace
