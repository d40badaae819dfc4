#include "detector/detection_rules.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "regions.h"

namespace {

// A 40 x 60 region whose left side, followed downwards, leans `degrees` to
// the right of the vertical.
BBox tilted(double degrees) {
  const double a = degrees * M_PI / 180.0;
  const cv::Point2f down(float(std::sin(a) * 60), float(std::cos(a) * 60));
  const cv::Point2f right(float(std::cos(a) * 40), float(-std::sin(a) * 40));
  const cv::Point2f tl(100, 100);
  return BBox{tl, tl + right, tl + down, tl + right + down};
}

TEST(DetectionRules, MinInliersFollowTheModelSizes) {
  struct Case {
    std::vector<int> sizes;
    double expected;
  };
  const Case cases[] = {
      {{50, 80, 300}, 9},    // types 1 and 2 are much richer: they count 0.3
      {{200, 100, 150}, 10},  // capped at 10
      {{35, 20, 10}, 3},      // floor(3.5)
      {{0, 0, 0}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(minInliersForModel(c.sizes), c.expected)
        << c.sizes[0] << ", " << c.sizes[1] << ", " << c.sizes[2];
}

TEST(DetectionRules, DistanceSampleIsBoundedByTheFrameSize) {
  const std::pair<int, int> cases[] = {{1500, 150}, {1009, 100}, {1010, 101}, {100, 100}, {30, 30},
                                       {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(distanceSampleSize(c.first), c.second) << c.first;
}

TEST(DetectionRules, RicherTypesWeighLessButAtLeastAHalf) {
  EXPECT_EQ(matchWeight(300, 100), 0.5);
  EXPECT_NEAR(matchWeight(150, 100), 0.667, 1e-3);
  EXPECT_EQ(matchWeight(100, 100), 1.0);
  EXPECT_EQ(matchWeight(20, 100), 1.0);
  EXPECT_EQ(matchWeight(20, 0), 0.5);  // no type-0 model: every other type is "richer"
}

TEST(DetectionRules, BackgroundMatchMustBeClearlyWorse) {
  EXPECT_TRUE(passesBackgroundTest(7.9, 10.0));
  EXPECT_FALSE(passesBackgroundTest(8.0, 10.0));
  // Without background descriptors the background distance is twice the match.
  EXPECT_TRUE(passesBackgroundTest(3.0, 6.0));
  EXPECT_FALSE(passesBackgroundTest(0.0, 0.0));
}

TEST(DetectionRules, ChanceMatchesAreThoseNearTheTypicalDistance) {
  struct Case {
    double d, mean, deviation;
    bool passes;
  };
  const Case cases[] = {
      {100, 100, 10, false},  // exactly typical
      {70, 100, 10, false},   // 3 deviations: still within chance
      {69, 100, 10, true},    // 3.1 deviations
      {131, 100, 10, true},   // the test is two-sided
      {99, 100, 0, true},     // no spread: anything else is significant
      {100, 100, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(passesChanceTest(c.d, c.mean, c.deviation), c.passes)
        << c.d << " against " << c.mean << " +- " << c.deviation;
}

// Nearer the mean than the certain reach every distance fails, and just
// beyond the test's own bound (a hair past the reach) it passes; deviations
// that are not numbers leave nothing certain.
TEST(DetectionRules, DistancesWithinTheCertainReachFailTheChanceTest) {
  for (double deviation : {10.0, -10.0, 1e-3, 1e6, 0.0}) {
    const double reach = certainChanceFailureReach(deviation);
    for (double mean : {0.0, 100.0, 5e5}) {
      for (double share : {0.0, 0.5, 0.999, 0.9999999}) {
        EXPECT_FALSE(passesChanceTest(mean + share * reach, mean, deviation)) << deviation << " " << share;
        EXPECT_FALSE(passesChanceTest(mean - share * reach, mean, deviation)) << deviation << " " << share;
      }
      if (deviation != 0.0) {
        EXPECT_TRUE(passesChanceTest(mean + 1.00001 * reach, mean, deviation)) << deviation;
      }
    }
  }
  EXPECT_TRUE(std::isnan(certainChanceFailureReach(std::nan(""))));
  EXPECT_EQ(certainChanceFailureReach(INFINITY), INFINITY);
}

TEST(DetectionRules, RegionIsMappedWithProjectiveDivision) {
  // Scale 2, then (10, 20); the last row doubles every homogeneous coordinate.
  const std::vector<float> m = {4, 0, 20, 0, 4, 40, 0, 0, 2};
  const BBox mapped = mapRegion(rect(-1, -2, 1, 2), m);
  EXPECT_EQ(mapped.tl, cv::Point2f(8, 16));
  EXPECT_EQ(mapped.tr, cv::Point2f(12, 16));
  EXPECT_EQ(mapped.bl, cv::Point2f(8, 24));
  EXPECT_EQ(mapped.br, cv::Point2f(12, 24));
}

TEST(DetectionRules, UprightRegionNeedsTheBareThreshold) {
  const BBox upright = rect(10, 10, 50, 70);
  EXPECT_TRUE(isDetectionAccepted(5.5, 3, upright));
  EXPECT_FALSE(isDetectionAccepted(5.0, 3, upright));
  EXPECT_TRUE(isDetectionAccepted(9.0, 9, upright));
  EXPECT_FALSE(isDetectionAccepted(std::numeric_limits<double>::quiet_NaN(), 3, upright));
}

TEST(DetectionRules, TiltedRegionNeedsProportionallyMore) {
  // 3.14 stands for pi: a 30-degree side deviates by 29.97 "degrees".
  EXPECT_NEAR(rotationFactor(tilted(30)), 2.997, 1e-3);
  EXPECT_EQ(rotationFactor(tilted(20)), 1.0);  // 19.97
  // Leaning the other way the same 3.14 gives a little more than the tilt.
  EXPECT_NEAR(rotationFactor(tilted(-30)), 3.006, 1e-3);
  EXPECT_NEAR(rotationFactor(tilted(45)), 4.5, 0.01);
  // Corner names swapped top to bottom: the side is still measured downwards.
  BBox flipped = tilted(30);
  std::swap(flipped.tl, flipped.bl);
  EXPECT_NEAR(rotationFactor(flipped), 2.997, 1e-3);

  const double needed = 5.01 * rotationFactor(tilted(30));
  EXPECT_FALSE(isDetectionAccepted(needed - 0.01, 3, tilted(30)));
  EXPECT_TRUE(isDetectionAccepted(needed, 3, tilted(30)));
  EXPECT_TRUE(isDetectionAccepted(5.5, 3, tilted(20)));
}

TEST(DetectionRules, DegenerateLeftSideCountsAsUpright) {
  const BBox collapsed{{5, 5}, {9, 5}, {5, 5}, {9, 5}};
  EXPECT_EQ(rotationFactor(collapsed), 1.0);
}

}  // namespace
