/*
 * Tests the rules that weigh a detection against three trackers by measured evidence. One rule
 * decides whether a detection is used, one what each tracker does after it, one which trackers are
 * blended into the answer, and one which are to be corrected. Regions are listed as detection,
 * flock, filter, colour tracker, while marginals and observations start at the flock. Agreement
 * between regions is computed first and passed into the rules that need it.
 */
#include "fusion/evidence_rules.h"

#include <gtest/gtest.h>

namespace {

BBox box(float x, float y, float w = 20, float h = 20) {
  return BBox{{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}};
}

// Boxes 20 wide and 100 apart, so no two of them overlap and none agree unless a test moves one.
const BBox far1 = box(0, 0), far2 = box(100, 0), far3 = box(200, 0);

// Template score and colour similarity of each tracker; its own confidence 0.5.
std::vector<double> scores(double t0, double c0, double t1, double c1, double t2, double c2) {
  return {t0, c0, 0.5, t1, c1, 0.5, t2, c2, 0.5};
}

// A detection that agrees with a tracker is used whatever its own scores. One that contradicts
// them all has to beat the scores of the trackers, and how it must do so depends on whether one is
// held correct.
TEST(SupportedDetection, AContradictingDetectionNeedsItsOwnSupport) {
  struct Case {
    const char* name;
    BBox detection;
    std::vector<double> marginals;
    DetectionScores own;
    DetectionUse use;
  };
  // Template plus colour gives 1.5 for the flock, 0.9 for the filter and 1.2 for the colour
  // tracker, so 1.5 is the sum to beat when nobody is held correct: 1.4 is skipped, 1.6 is used.
  const std::vector<double> observations = scores(0.7, 0.8, 0.5, 0.4, 0.6, 0.6);
  const std::vector<double> flockHeld{0.9, 0.1, 0.1}, noneHeld{0.1, 0.2, 0.3};
  // Both cases against a flock held correct have a sum of 1.6. The first is skipped because its
  // colour score of 0.7 is below the flock's 0.8; the second exceeds both 0.7 and 0.8.
  const Case cases[] = {
      {"no detection", BBox{}, flockHeld, {1, 1}, DetectionUse::none},
      {"agrees with the colour tracker", box(201, 0), flockHeld, {0, 0}, DetectionUse::used},
      {"below the flock held correct", box(300, 0), flockHeld, {0.9, 0.7}, DetectionUse::skipped},
      {"above the flock held correct", box(300, 0), flockHeld, {0.75, 0.85},
       DetectionUse::usedAgainstTrackers},
      {"nobody held correct, below the best sum", box(300, 0), noneHeld, {0.7, 0.7},
       DetectionUse::skipped},
      {"nobody held correct, above the best sum", box(300, 0), noneHeld, {0.8, 0.8},
       DetectionUse::usedAgainstTrackers},
  };
  for (const Case& c : cases) {
    const std::vector<BBox> regions{c.detection, far1, far2, far3};
    // All false in each case, so the differing outcomes come from the marginals and not from the
    // previous verdict.
    const std::vector<bool> verdict(3, false);
    const TrackerAgreement agreement = pairwiseAgreement(regions);
    int measured = 0;
    // The detection's own scores are passed as a callback, so that they are computed on demand;
    // the counter shows whether that happened.
    const DetectionEvidence evidence{regions, verdict, c.marginals, agreement, observations,
                                     [&] {
                                       ++measured;
                                       return c.own;
                                     }};
    EXPECT_EQ(supportedDetectionUse(evidence), c.use) << c.name;
    // Only a detection that contradicts every tracker is measured.
    const bool contradicting = c.use == DetectionUse::skipped || c.use == DetectionUse::usedAgainstTrackers;
    EXPECT_EQ(measured, contradicting ? 1 : 0) << c.name;
  }
}

// Both sets of moves reset the flock and relearn the filter on disagreement. They differ in the
// colour tracker, and in the filter when it agrees: following still checks its size, keeping
// leaves it alone.
TEST(DetectionMovesRules, AgreeingTrackersStayOnlyWhenKept) {
  using M = DetectionMoves;
  const bool agree[3] = {true, true, true}, disagree[3] = {false, false, false};
  struct Case {
    const char* name;
    M moves;
    M::Flock flock;
    M::Filter filter;
    M::Colour colour;
  };
  const Case cases[] = {
      {"following, agreeing", followingMoves(agree), M::Flock::adjusted, M::Filter::checkSize,
       M::Colour::blendSlightly},
      {"following, disagreeing", followingMoves(disagree), M::Flock::reset, M::Filter::relearn,
       M::Colour::blendMostly},
      {"keeping, agreeing", keepingMoves(agree), M::Flock::adjusted, M::Filter::kept, M::Colour::kept},
      {"keeping, disagreeing", keepingMoves(disagree), M::Flock::reset, M::Filter::relearn,
       M::Colour::keepModel},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.moves.flock, c.flock) << c.name;
    EXPECT_EQ(c.moves.filter, c.filter) << c.name;
    EXPECT_EQ(c.moves.colour, c.colour) << c.name;
  }
}

TEST(FuseOnEvidence, WithEveryTrackerHeldWrongTheMostProbableOneBeatsAnAgreeingPair) {
  // The flock and the filter agree with each other; the colour tracker is the
  // most probably correct.
  const std::vector<BBox> regions{BBox{}, far1, box(1, 0), far3};
  const TrackerAgreement agreement = pairwiseAgreement(regions);
  const std::vector<double> marginals{0.01, 0.02, 0.04};
  // Pattern 0 means no tracker is held correct. This rule then trusts the agreeing pair, flock and
  // filter, which are the two high bits.
  const FusedRegion designed = fuseTrackingFrame(0, regions, agreement, marginals);
  EXPECT_EQ(designed.used, 0b110);
  const FusedRegion evidence = fuseOnEvidence({0, regions, agreement, marginals});
  EXPECT_EQ(evidence.used, 0b001);
  // An index into regions, where 0 is the detection, so 3 is the colour tracker. Its marginal of
  // 0.04 wins by being the largest, however small.
  EXPECT_EQ(evidence.selected, 3);
  EXPECT_EQ(evidence.region.tl, far3.tl);
  // A state with correct trackers gives their blend either way.
  EXPECT_EQ(fuseOnEvidence({0b110, regions, agreement, marginals}).used, 0b110);
}

// A tracker is corrected when its marginal is under the low limit and another's is over the high
// one. In the second call 0.01 and 0.02 are low enough, but the best is 0.9, short of 0.95, so
// nothing is corrected.
TEST(TrackersToCorrect, OnlyWhenTheModelIsSureOfBoth) {
  EXPECT_EQ(trackersToCorrect({0.01, 0.99, 0.5}, 0.05, 0.95), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(trackersToCorrect({0.01, 0.9, 0.02}, 0.05, 0.95), (std::vector<bool>(3, false)));
  EXPECT_EQ(trackersToCorrect({0.01, 0.02, 0.97}, 0.05, 0.95), (std::vector<bool>{true, true, false}));
}

}  // namespace
