/*
 * Tests the fitting of a 3 x 3 transformation to point pairs, from single least-squares fits up to
 * searches that must cope with outliers. ransac fits models to drawn samples and keeps the one
 * with the best inliers; ransac_w does so with weights, and medianFlow uses medians without
 * drawing. The scores run in opposite directions: a cost that should be low in the plain variants,
 * a sum of inlier weights that should be high in the weighted one. The random generator is passed
 * in, so draws can be counted.
 */
#include "fot/robust_estimator.h"

#include <cmath>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using RE = RobustEstimator;
using Points = std::vector<cv::Point2f>;
using Fit = std::function<std::vector<float>(const std::vector<int>&, const Points&, const Points&,
                                             const std::vector<double>&)>;

// Stored row by row, with the translation at indices 2 and 5. It is also the model returned when
// no estimate is found.
const std::vector<float> kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

Points grid(int count) {
  Points pts;
  for (int i = 0; i < count; ++i) pts.emplace_back(float(i % 4) * 7 - 9, float(i / 4) * 5 - 6);
  return pts;
}

Points mapAll(const std::vector<float>& m, const Points& pts) {
  Points out;
  for (const auto& p : pts) out.push_back(RE::mapPoint(m, p));
  return out;
}

std::vector<int> range(int n) {
  std::vector<int> idx(n);
  for (int i = 0; i < n; ++i) idx[i] = i;
  return idx;
}

// The value the generator gives after `draws` draws from a fresh start.
int valueAfter(int draws) {
  // Comparing a used generator's next value with this one shows how many draws a call made.
  RandGenerator fresh;
  for (int i = 0; i < draws; ++i) fresh.next();
  return fresh.next();
}

struct FitCase {
  const char* name;
  Fit fit;
  std::vector<float> truth;
};

TEST(RobustEstimatorFit, RecoversExactTransformations) {
  const FitCase cases[] = {
      {"translation-scale", RE::fitmodelLinEqT, {1.5f, 0, 3, 0, 1.5f, -2, 0, 0, 1}},
      {"similarity", RE::fitmodelLinEqS, {0.8f, -0.6f, 4, 0.6f, 0.8f, 1, 0, 0, 1}},
      {"affine", RE::fitmodelLinEqA, {1.1f, 0.2f, -3, -0.1f, 0.9f, 5, 0, 0, 1}},
      {"homography", RE::fitmodelLinEqH, {1.0f, 0.1f, 2, 0.05f, 0.9f, -1, 0.001f, 0.002f, 1}},
  };
  const Points pts1 = grid(8);
  for (const auto& c : cases) {
    const Points pts2 = mapAll(c.truth, pts1);
    std::vector<float> m = c.fit(range(8), pts1, pts2, std::vector<double>(8, 1.0));
    ASSERT_EQ(m.size(), 9u) << c.name;
    // m[8] is the last element, so it changes only after the others have been divided by it.
    for (float& v : m) v /= m[8] == 0 ? 1 : m[8];  // the homography has arbitrary scale
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(m[k], c.truth[k], 1e-4) << c.name << " m" << k;
  }
}

TEST(RobustEstimatorFit, ZeroWeightRemovesACorrespondence) {
  const std::vector<float> truth = {0.8f, -0.6f, 4, 0.6f, 0.8f, 1, 0, 0, 1};
  const Points pts1 = grid(6);
  Points pts2 = mapAll(truth, pts1);
  // The pair is now 50 pixels off, so even a small weight would show in the fit.
  pts2[2] += cv::Point2f(30, -40);
  std::vector<double> weights(6, 1.0);
  weights[2] = 0;
  const std::vector<float> m = RE::fitmodelLinEqS(range(6), pts1, pts2, weights);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(m[k], truth[k], 1e-4) << "m" << k;
}

// No pairs leave a system without a unique solution. The identity that comes back looks like a
// real result; the message on stderr tells them apart.
TEST(RobustEstimatorFit, UnsolvableSystemGivesIdentityAndReportsIt) {
  const Fit fits[] = {RE::fitmodelLinEqT, RE::fitmodelLinEqS, RE::fitmodelLinEqA,
                      RE::fitmodelLinEqH};
  for (const auto& fit : fits) {
    testing::internal::CaptureStderr();
    const std::vector<float> m = fit({}, {}, {}, {});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "LSQ Fail!\n");
    EXPECT_EQ(m, kIdentity);
  }
}

// The check gets indices and a mask but no coordinates, so it cannot notice points on one line.
// Index 2 is masked: {4, 3, 1, 2} is rejected for its last entry alone.
TEST(RobustEstimatorDegenerate, RejectsMaskedOrRepeatedIndicesOnly) {
  const std::vector<unsigned char> mask = {1, 1, 0, 1, 1};
  struct Case {
    RE::TRANSFORMATION_TYPE type;
    std::vector<int> sample;
    bool degenerate;
  } cases[] = {
      {RE::TRANSLATION_SCALE, {0, 1}, false}, {RE::SIMILARITY, {1, 1}, true},
      {RE::SIMILARITY, {0, 2}, true},         {RE::AFFINE, {0, 1, 3}, false},
      {RE::AFFINE, {0, 3, 0}, true},          {RE::HOMOGRAPHY, {0, 1, 3, 4}, false},
      {RE::HOMOGRAPHY, {0, 1, 4, 1}, true},   {RE::HOMOGRAPHY, {4, 3, 1, 2}, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RE::degenerate(c.type, c.sample, mask), c.degenerate)
        << "type " << c.type << " sample " << testing::PrintToString(c.sample);
}

TEST(RobustEstimatorInliers, ThresholdIsAStrictBoundAndTruncatesTheCost) {
  // Squared errors 0, 0.25, 1 (exactly the threshold), 4.
  const Points pts1 = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  const Points pts2 = {{0, 0}, {1.5f, 1}, {2, 3}, {5, 3}};
  double score = -1;
  std::vector<int> inliers;
  // The threshold applies to squared errors. Point 2 sits exactly on it and is no inlier; it and
  // point 3 cost 1 each, not 1 and 4, so a far outlier cannot dominate: 0.25 + 2 = 2.25.
  RE::findInliers(kIdentity, pts1, pts2, 4, 1.0, score, inliers);
  EXPECT_THAT(inliers, testing::ElementsAre(0, 1));
  EXPECT_DOUBLE_EQ(score, 0 + 0.25 + 1 + 1);

  std::vector<double> weights = {2, 3, 5, 7};
  inliers.clear();
  RE::findInliers_w(kIdentity, pts1, pts2, 4, 1.0, score, inliers, weights);
  EXPECT_THAT(inliers, testing::ElementsAre(0, 1));
  EXPECT_DOUBLE_EQ(score, 5);
}

TEST(RobustEstimatorInliers, NoInlierCostsNTimesTheThreshold) {
  const Points pts1 = grid(5);
  const Points pts2 = mapAll({1, 0, 10, 0, 1, 0, 0, 0, 1}, pts1);
  double score = 0;
  std::vector<int> inliers;
  RE::findInliers(kIdentity, pts1, pts2, 5, 2.0, score, inliers);
  EXPECT_TRUE(inliers.empty());
  // Each point has a squared error of 100 and costs the threshold: 5 x 2. No model can score
  // worse, so a search can start from this value.
  EXPECT_DOUBLE_EQ(score, 10.0);
}

// Eight correspondences: 0 ... 5 follow `truth`, 6 and 7 are far off.
class RansacFixture : public testing::Test {
 protected:
  void SetUp() override {
    pts1 = grid(8);
    pts2 = mapAll(truth, pts1);
    pts2[6] += cv::Point2f(20, 3);
    pts2[7] += cv::Point2f(-4, 25);
  }
  const std::vector<float> truth = {0.8f, -0.6f, 4, 0.6f, 0.8f, 1, 0, 0, 1};
  Points pts1, pts2;
  std::vector<unsigned char> mask = std::vector<unsigned char>(8, 1);
  RandGenerator random;
};

TEST_F(RansacFixture, TooFewCandidatesGiveTheStartingResult) {
  std::vector<double> weights;
  // A similarity needs 2 points and a homography 4, so 1 and 3 candidates are too few. The
  // starting scores are the worst possible, 8 x 1 as a cost and 0 as a sum of weights, and nothing
  // is drawn.
  const auto counted = RE::ransac({3}, pts1, pts2, mask, 8, weights, RE::SIMILARITY, 100, 1.0,
                                  0.99, random);
  EXPECT_EQ(counted.model, kIdentity);
  EXPECT_TRUE(counted.inliers.empty());
  EXPECT_DOUBLE_EQ(counted.score, 8.0);

  const auto weighted = RE::ransac_w({1, 2, 3}, pts1, pts2, mask, 8, weights, RE::HOMOGRAPHY,
                                     100, 1.0, 0.99, random);
  EXPECT_EQ(weighted.model, kIdentity);
  EXPECT_TRUE(weighted.inliers.empty());
  EXPECT_DOUBLE_EQ(weighted.score, 0.0);
  EXPECT_EQ(random.next(), valueAfter(0));
}

TEST_F(RansacFixture, FindsTheConsensusAndFillsEmptyWeights) {
  std::vector<double> weights;
  const auto result = RE::ransac(range(8), pts1, pts2, mask, 8, weights, RE::SIMILARITY, 1000,
                                 1.0, 0.99, random);
  EXPECT_THAT(result.inliers, testing::ElementsAre(0, 1, 2, 3, 4, 5));
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(result.model[k], truth[k], 1e-4) << "m" << k;
  EXPECT_NEAR(result.score, 2.0, 1e-6);  // two outliers at the threshold, inliers near 0
  EXPECT_EQ(weights, std::vector<double>(8, 1.0));
}

TEST_F(RansacFixture, SampleOfExactlyTheSampleSizeIsIdxInOrderWithoutDrawing) {
  std::vector<double> weights(8, 1.0);
  const auto result = RE::ransac({6, 0}, pts1, pts2, mask, 8, weights, RE::SIMILARITY, 50, 1.0,
                                 0.99, random);
  // The comparison is exact, so the sample goes into the fit as 6, 0; another order could round
  // differently.
  EXPECT_EQ(result.model, RE::fitmodelLinEqS({6, 0}, pts1, pts2, weights));
  EXPECT_EQ(random.next(), valueAfter(0));
}

// Three candidates exceed the sample size, so drawing does take place, but each draw gives index 5
// and each sample is a repeat. The limit on retries is what ends the search.
TEST_F(RansacFixture, DegenerateDrawsAreRetriedAtMostNTimesPerIteration) {
  std::vector<double> weights(8, 1.0);
  const auto result = RE::ransac({5, 5, 5}, pts1, pts2, mask, 8, weights, RE::SIMILARITY, 3, 1.0,
                                 0.99, random);
  EXPECT_EQ(result.model, kIdentity);
  EXPECT_TRUE(result.inliers.empty());
  // 3 iterations x 8 attempts x 2 draws.
  EXPECT_EQ(random.next(), valueAfter(48));
}

TEST_F(RansacFixture, MaskedCorrespondenceIsNeverSampled) {
  // 0 and 1 agree with `truth` (and with 2 ... 5); 1 and 6 agree with a translation.
  const cv::Point2f shift = pts2[1] - pts1[1];
  pts2[6] = pts1[6] + shift;
  // These indices limit only the sampling. Inliers are sought among all 8 pairs, which is why 2
  // ... 5 appear in the first result.
  const std::vector<int> idx = {0, 1, 6};
  std::vector<double> weights(8, 1.0);
  auto result = RE::ransac(idx, pts1, pts2, mask, 8, weights, RE::SIMILARITY, 200, 1.0, 0.99,
                           random);
  EXPECT_THAT(result.inliers, testing::ElementsAre(0, 1, 2, 3, 4, 5));
  mask[0] = 0;
  result = RE::ransac(idx, pts1, pts2, mask, 8, weights, RE::SIMILARITY, 200, 1.0, 0.99, random);
  EXPECT_THAT(result.inliers, testing::ElementsAre(1, 6));
}

TEST_F(RansacFixture, WeightedVariantPrefersTheHeavierConsensus) {
  // 6 and 7 follow a translation instead; they weigh more than 0 ... 5 together.
  pts2[6] = pts1[6] + cv::Point2f(10, 10);
  pts2[7] = pts1[7] + cv::Point2f(10, 10);
  // 6 and 7 weigh 20 against 6 for the rest. ransac receives the same weights but still prefers
  // the larger group.
  std::vector<double> weights = {1, 1, 1, 1, 1, 1, 10, 10};
  const auto counted = RE::ransac(range(8), pts1, pts2, mask, 8, weights, RE::SIMILARITY, 500,
                                  1.0, 0.99, random);
  EXPECT_THAT(counted.inliers, testing::ElementsAre(0, 1, 2, 3, 4, 5));
  const auto weighted = RE::ransac_w(range(8), pts1, pts2, mask, 8, weights, RE::SIMILARITY, 500,
                                     1.0, 0.99, random);
  EXPECT_THAT(weighted.inliers, testing::ElementsAre(6, 7));
  EXPECT_DOUBLE_EQ(weighted.score, 20.0);
}

// The two point sets are equal, so a real evaluation of the identity would find three inliers. The
// empty list and the cost of 3 x 2 show that the starting result is returned unevaluated.
TEST(RobustEstimatorMedianFlow, OneOrNoIndexGivesTheStartingResult) {
  const Points pts1 = grid(3), pts2 = grid(3);
  for (const std::vector<int>& idx : {std::vector<int>{}, std::vector<int>{1}}) {
    const auto result = RE::medianFlow(idx, pts1, pts2, 2.0, 10, 10);
    EXPECT_EQ(result.model, kIdentity);
    EXPECT_TRUE(result.inliers.empty());
    EXPECT_DOUBLE_EQ(result.score, 6.0);
  }
}

TEST(RobustEstimatorMedianFlow, MedianOfAnEvenCountIsTheMeanOfTheMiddleTwo) {
  const Points pts1 = {{0, 0}, {5, 0}, {0, 5}, {5, 5}};
  const Points pts2 = {{1, 0}, {7, 0}, {3, 5}, {15, 5}};
  const auto result = RE::medianFlow(range(4), pts1, pts2, 1.0, 10, 10);
  // The displacements in x are 1, 2, 3 and 10: the middle two give 2.5, and the 10 has no pull.
  EXPECT_FLOAT_EQ(result.model[2], 2.5f);
  EXPECT_FLOAT_EQ(result.model[5], 0.f);
  EXPECT_FLOAT_EQ(result.model[0], 1.f);
}

// A scale of 2 about (width/2, height/2) = (10, 6), then a shift of (3, -1).
Points scaledAboutHalfSize(const Points& pts1) {
  Points pts2;
  for (const auto& p : pts1) pts2.push_back((p - cv::Point2f(10, 6)) * 2 + cv::Point2f(13, 5));
  return pts2;
}

// 10 points form 10 x 9 / 2 = 45 pairs, which is not enough, and 11 form 55. With too few pairs
// the scale stays 1 although the points really spread by 2.
TEST(RobustEstimatorMedianFlow, ScaleNeedsMoreThanFortyFivePairs) {
  struct Case {
    int points;
    float scale;
  } cases[] = {{10, 1.f}, {11, 2.f}};
  for (const auto& c : cases) {
    const Points pts1 = grid(c.points);
    const auto result = RE::medianFlow(range(c.points), pts1, scaledAboutHalfSize(pts1), 1.0,
                                       20, 12);
    EXPECT_FLOAT_EQ(result.model[0], c.scale) << c.points << " points";
    EXPECT_FLOAT_EQ(result.model[4], c.scale) << c.points << " points";
  }
}

TEST(RobustEstimatorMedianFlow, ScalesAboutHalfTheRegionSize) {
  // Points whose coordinate medians sit at (10, 6), so the median displacement
  // is that of (10, 6) and the scaling about it reproduces every point.
  Points pts1 = grid(12);
  // The medians of the grid are (1.5, -1), so this puts them at (10, 6). A point p moves by p -
  // (7, 7), which makes the median displacement (3, -1).
  for (auto& p : pts1) p += cv::Point2f(8.5f, 7);
  const Points pts2 = scaledAboutHalfSize(pts1);
  const auto result = RE::medianFlow(range(12), pts1, pts2, 1.0, 20, 12);
  const cv::Point2f fixed = RE::mapPoint(result.model, {10, 6});
  EXPECT_NEAR(fixed.x, 13, 1e-4);
  EXPECT_NEAR(fixed.y, 5, 1e-4);
  EXPECT_EQ(result.inliers, range(12));
}

// 12 points give 66 pairs, enough for a scale, but all distances in the first set are 0 and offer
// no ratio.
TEST(RobustEstimatorMedianFlow, PointsAtOnePositionKeepTheScale) {
  const Points pts1(12, cv::Point2f(4, 4));
  Points pts2 = grid(12);
  const auto result = RE::medianFlow(range(12), pts1, pts2, 1.0, 20, 12);
  EXPECT_FLOAT_EQ(result.model[0], 1.f);
}

}  // namespace
