/*
 * Checks the values that predictReliability writes to the local trackers, from flow results filled
 * in by hand. initStructure places the trackers and takes over the predictor bits; tracked and
 * backward positions are then set as if a flow had run, and only after that is the prediction
 * called. The similarity fitted to two points is checked on its own.
 */
#include "fot/reliability_prediction.h"

#include <cmath>

#include <gtest/gtest.h>

#include "fot/cell_structure.h"
#include "frames.h"
#include "regions.h"

namespace {

// A 3 x 3 flock on a 60 x 60 region of a textured frame.
class PredictionFixture : public testing::Test {
 protected:
  // Nine trackers on a square region give 3 x 3 cells of 20 pixels, stored row by row: 4 is the
  // centre, with neighbours 3, 1, 5 and 7.
  void init(int predictorType) {
    p.fot_numberOfLocalTrackers = 9;
    p.fot_predictorType = predictorType;
    BBox region = box(20, 20, 60, 60);
    s.initStructure(region, p);
  }
  // Every local tracker tracked to its position moved by `motion`.
  void moveAll(cv::Point2f motion) {
    for (LocalTracker& t : s.trackers) {
      t.trackedPosition = t.position + motion;
      // Gives a forward-backward error of 0 unless a test shifts it.
      t.backwardPosition = t.position;
    }
  }
  Properties p;
  CellStructure s;
  cv::Mat frame = greyTexture({100, 100});
};

TEST_F(PredictionFixture, FailedFlowHasNoNccOrForwardBackwardError) {
  init(2 | 4 | 8 | 16);
  moveAll({0, 0});
  s.trackers[4].status = 0;
  s.trackers[4].backwardPosition += cv::Point2f(1, 1);
  // The error is the squared distance, 1 + 4 = 5, with no root taken.
  s.trackers[3].backwardPosition += cv::Point2f(1, 2);
  s.predictReliability(frame, frame);
  const LocalTracker& failed = s.trackers[4];
  EXPECT_TRUE(std::isnan(failed.nccValue));
  EXPECT_TRUE(std::isnan(failed.fbError));
  EXPECT_EQ(failed.markovPrediction, 1.f);
  // Its own failure does not matter here: the value comes from its neighbours, which all agree.
  EXPECT_EQ(failed.neighbourhoodValue, 1.f);
  EXPECT_NEAR(s.trackers[0].nccValue, 1.f, 1e-5);  // identical patches
  EXPECT_EQ(s.trackers[0].fbError, 0.f);
  EXPECT_FLOAT_EQ(s.trackers[3].fbError, 5.f);
}

TEST_F(PredictionFixture, DefaultPredictorsLeaveForwardBackwardUncomputed) {
  init(Properties().fot_predictorType);
  moveAll({1, 0});
  s.trackers[2].markovPrediction = 0.25f;
  s.trackers[2].state = 0;  // its counters now predict 0
  s.predictReliability(frame, frame);
  for (const LocalTracker& t : s.trackers) EXPECT_TRUE(std::isnan(t.fbError));
  EXPECT_EQ(s.trackers[2].markovPrediction, 0.f);
}

TEST_F(PredictionFixture, DisabledPredictorsKeepTheirValues) {
  init(0);
  moveAll({1, 0});
  s.trackers[2].markovPrediction = 0.25f;
  s.trackers[2].neighbourhoodValue = 0.75f;
  s.predictReliability(frame, frame);
  EXPECT_EQ(s.trackers[2].markovPrediction, 0.25f);
  EXPECT_EQ(s.trackers[2].neighbourhoodValue, 0.75f);
  // Unlike the two values above, a switched-off NCC reads NaN and not an older value.
  EXPECT_TRUE(std::isnan(s.trackers[2].nccValue));
}

TEST_F(PredictionFixture, NeighboursSharingATranslationAgree) {
  init(4);
  // Sums such as 30 + 0.3 are rounded in float, so agreement needs a tolerance; the share itself
  // must be exactly 1.
  const cv::Point2f motions[] = {{0, 0}, {1, 1}, {0.3f, 0.7f}, {-2.1f, 5.3f}, {13.7f, -0.9f}};
  for (const cv::Point2f& motion : motions) {
    moveAll(motion);
    s.predictReliability(frame, frame);
    for (int k = 0; k < 9; ++k)
      EXPECT_EQ(s.trackers[k].neighbourhoodValue, 1.f) << "tracker " << k << " motion " << motion;
  }
}

TEST_F(PredictionFixture, NeighbourhoodIsTheShareOfAgreeingPairs) {
  init(4);
  moveAll({2, 0});
  s.trackers[1].trackedPosition += cv::Point2f(0, 6);  // upper neighbour of the centre
  s.trackers[6].status = 0;                            // corner: its neighbours 3 and 7
  s.predictReliability(frame, frame);
  // Centre: 6 pairs of neighbours 3, 1, 5, 7; the 3 with tracker 1 disagree.
  EXPECT_FLOAT_EQ(s.trackers[4].neighbourhoodValue, 0.5f);
  // Corner 0 has one pair (1, 3), which disagrees; corner 8 one pair (7, 5), which agrees.
  EXPECT_EQ(s.trackers[0].neighbourhoodValue, 0.f);
  EXPECT_EQ(s.trackers[8].neighbourhoodValue, 1.f);
  s.trackers[7].status = 0;  // 8 is left with one usable neighbour: no pair
  s.predictReliability(frame, frame);
  // NaN rather than 0, because a missing measurement must not reject the tracker.
  EXPECT_TRUE(std::isnan(s.trackers[8].neighbourhoodValue));
}

TEST(ReliabilityPrediction, TwoPointSimilarityCarriesRotationScaleAndShift) {
  struct Case {
    cv::Point2f trackedA, trackedB;
    float s, theta;
  } cases[] = {
      {{5, 7}, {5, 3}, 2.f, float(CV_PI / 2)},    // d2 = (0, 4): a quarter turn
      {{5, 3}, {5, 7}, 2.f, float(-CV_PI / 2)},   // the other way
      {{6.5f, 5}, {3.5f, 5}, 1.5f, 0.f},          // pure scale
  };
  ReliabilityPrediction prediction;
  for (const auto& c : cases) {
    LocalTracker a, b;
    // The midpoint of a and b is the origin, so the shift is the midpoint of the tracked points,
    // (5, 5). The points lie 2 apart: tracked points 4 apart mean a scale of 2, and 3 apart mean
    // 1.5.
    a.position = {1, 0};
    b.position = {-1, 0};
    a.trackedPosition = c.trackedA;
    b.trackedPosition = c.trackedB;
    std::vector<float> m(6, -1.f);
    prediction.findSimilarityTwoPointsLSQ(&a, &b, m);
    const float expected[6] = {c.s * std::cos(c.theta), -c.s * std::sin(c.theta), 5,
                               c.s * std::sin(c.theta), c.s * std::cos(c.theta),  5};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(m[i], expected[i], 1e-5) << "m" << i;
  }
}

}  // namespace
