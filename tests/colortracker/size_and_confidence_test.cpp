/*
 * Checks the arithmetic that turns a mean-shift result into a new region size and a confidence. A
 * scale far enough from 1 needs a second, backward scale, and whether that one cancels it decides
 * how much of the change is followed.
 */
#include "colortracker/size_and_confidence.h"

#include <gtest/gtest.h>

namespace {

TEST(SizeUpdate, FollowsThreeTenthsOfAConfirmedScale) {
  struct Case {
    const char* name;
    double scale;
    std::optional<double> backward;
    double factor;  // of the old size, with the nominal size equal to it
  };
  // A confirmed scale gives 0.7 + 0.3 * scale, so 1.04 becomes 1.012. An unconfirmed one gives 0.1
  // * scale + (0.9 - alpha) + alpha, so 1.2 becomes 0.12 + 0.8 + 0.1.
  const Case cases[] = {
      {"no change", 1.0, std::nullopt, 1.0},
      {"small scale needs no check", 1.04, std::nullopt, 1.012},
      {"backward run cancels the change", 1.2, 1.0 / 1.2, 1.06},
      {"backward run disagrees: pulled to nominal", 1.2, 1.0, 1.02},
      {"shrinking not confirmed", 0.8, 1.0, 0.08 + 0.8 + 0.1},
  };
  const double w = 80;
  for (const Case& c : cases) {
    const double alpha = nominalPullWeight(w, w);
    EXPECT_NEAR(adaptedSize(w, c.scale, c.backward, alpha, w), c.factor * w, 1e-9) << c.name;
  }
}

TEST(SizeUpdate, PullTowardsNominalGrowsWithItsShare) {
  EXPECT_DOUBLE_EQ(nominalPullWeight(80, 80), 0.1);
  // Nominal twice the current width: alpha 0.2, W' = 0.12 w + 0.7 w + 0.2 * 2w.
  const double alpha = nominalPullWeight(40, 80);
  EXPECT_NEAR(adaptedSize(40, 1.2, 1.0, alpha, 80), 0.12 * 40 + 0.7 * 40 + 0.2 * 80, 1e-9);
}

TEST(SizeUpdate, OnlyScalesBeyondFivePercentInLogAreChecked) {
  EXPECT_FALSE(needsBackwardCheck(1.0));
  EXPECT_FALSE(needsBackwardCheck(1.04));
  // ln 1.06 is about 0.058 and ln 0.94 about -0.062, while ln 1.04 is only 0.039.
  EXPECT_TRUE(needsBackwardCheck(1.06));
  EXPECT_TRUE(needsBackwardCheck(0.94));
}

TEST(Confidence, IterationsBeyondThreeCostAFifteenthEach) {
  struct Case {
    double similarity;
    int iterations;
    double expected;
  };
  // The result is (1 - similarity) times the iteration factor: 0.25 * (1 - 9 / 15) = 0.1 for 12
  // iterations. Below 0.1 it becomes 0.
  const Case cases[] = {
      {0.0, 0, 1.0},          {0.0, 3, 1.0},  {0.0, 4, 1.0 - 1.0 / 15},
      {0.0, 15, 0.2},         {0.25, 0, 0.75},
      {0.91, 0, 0.0},         // 0.09 is below the floor
      {0.75, 12, 0.1},        // exactly the floor stays
      {1.0, 0, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(trackingConfidence(c.similarity, c.iterations), c.expected, 1e-12)
        << c.similarity << ", " << c.iterations;
}

}  // namespace
