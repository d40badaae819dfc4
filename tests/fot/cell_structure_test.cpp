/*
 * Checks how a region is divided into a grid of local trackers, and how that grid is updated,
 * filtered and reset between frames. initStructure must come first, since it fills the trackers
 * vector that the other calls work on. Outcomes go in through updateModels and come back as Markov
 * predictions, while predictor values set by hand decide which indices getTentativeInliersIdx
 * returns. The median that ignores NaN is tested on its own.
 */
#include "fot/cell_structure.h"

#include <cmath>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fot/median.h"
#include "regions.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Neighbours are pointers into s.trackers, so subtracting the vector's start gives the index. This
// holds only as long as the vector is not reallocated.
std::vector<int> indicesOf(CellStructure& s, const std::vector<LocalTracker*>& list) {
  std::vector<int> out;
  for (const LocalTracker* t : list) out.push_back(int(t - s.trackers.data()));
  return out;
}

// The grid follows the aspect ratio, so the count is rows times columns and not always the number
// asked for: 100 on a 100 x 50 region gives 7 x 14 = 98. A side of zero still leaves one row or
// column, and asking for 0 trackers gives one.
TEST(CellStructureGrid, FollowsTheRegionShapeWithAtLeastOneRowAndColumn) {
  struct Case {
    float w, h;
    int n, rows, cols;
  } cases[] = {
      {50, 50, 100, 10, 10}, {100, 50, 100, 7, 14},  {1000, 1, 100, 1, 100},
      {1, 1000, 100, 100, 1}, {30, 0, 100, 1, 100},  {0, 0, 100, 1, 100},
      {0, 30, 100, 100, 1},   {10, 10, 0, 1, 1},
  };
  for (const auto& c : cases) {
    Properties p;
    p.fot_numberOfLocalTrackers = c.n;
    CellStructure s;
    BBox region = box(5, 5, c.w, c.h);
    s.initStructure(region, p);
    EXPECT_EQ(s.gridRows, c.rows) << c.w << " x " << c.h;
    EXPECT_EQ(s.gridCols, c.cols) << c.w << " x " << c.h;
    EXPECT_EQ(s.numLocalTrackers, c.rows * c.cols);
    EXPECT_EQ(int(s.trackers.size()), c.rows * c.cols);
  }
}

// Trackers are stored row by row: with 10 x 10 cells of 5 pixels, index 10 starts the second row,
// at x = 10 + 2.5 and y = 20 + 5 + 2.5. canonicalPosition is relative to the region's size, 2.5 /
// 50 = 0.05, and leaves out its origin.
TEST(CellStructureGrid, SeedsEveryTrackerAtItsCellCentre) {
  Properties p;
  CellStructure s;
  BBox region = box(10, 20, 50, 50);
  s.initStructure(region, p);
  EXPECT_FLOAT_EQ(s.trackers[0].canonicalPosition.x, 0.05f);
  EXPECT_FLOAT_EQ(s.trackers[0].canonicalPosition.y, 0.05f);
  const struct {
    int k;
    float x, y;
  } centres[] = {{0, 12.5f, 22.5f}, {1, 17.5f, 22.5f}, {10, 12.5f, 27.5f}, {99, 57.5f, 67.5f}};
  for (const auto& c : centres) {
    EXPECT_NEAR(s.trackers[c.k].position.x, c.x, 1e-4) << c.k;
    EXPECT_NEAR(s.trackers[c.k].position.y, c.y, 1e-4) << c.k;
  }
}

TEST(CellStructureGrid, NeighboursAreLeftUpRightDown) {
  Properties p;
  CellStructure s;
  BBox region = box(0, 0, 100, 50);  // 7 x 14
  s.initStructure(region, p);
  EXPECT_THAT(indicesOf(s, s.trackers[0].neighbours), testing::ElementsAre(1, 14));
  EXPECT_THAT(indicesOf(s, s.trackers[97].neighbours), testing::ElementsAre(96, 83));
  EXPECT_THAT(indicesOf(s, s.trackers[5].neighbours), testing::ElementsAre(4, 6, 19));
  EXPECT_THAT(indicesOf(s, s.trackers[15].neighbours), testing::ElementsAre(14, 1, 16, 29));
  // 13 ends the first row, so the next index, 14, is no neighbour: it starts the second row.
  EXPECT_THAT(indicesOf(s, s.trackers[13].neighbours), testing::ElementsAre(12, 27));
}

// A 50 x 50 region at the origin: 10 x 10 cells of 5 pixels.
class CellStructureFixture : public testing::Test {
 protected:
  void SetUp() override { s.initStructure(region, p); }
  Properties p;
  CellStructure s;
  BBox region = box(0, 0, 50, 50);
};

// Cell centres lie 5 pixels apart, tracker 11's at (7.5, 7.5) and its right neighbour's at (12.5,
// 7.5). At x = 10 both are 2.5 away and the track is kept; at 10.1 its own is 2.6 away and the
// neighbour's 2.4, and the tracker returns to its centre.
TEST_F(CellStructureFixture, KeepsTracksInTheirCellAndStrictlyInsideOnly) {
  struct Case {
    int k;
    cv::Point2f tracked;
    bool force, kept;
  } cases[] = {
      {11, {8, 7}, false, true},      // inside its own cell
      {11, {10, 7.5f}, false, true},  // as far from its own as from the right neighbour's centre
      {11, {10.1f, 7.5f}, false, false},
      {11, {8, 7}, true, false},     // forced
      {0, {0, 2.5f}, false, false},  // on the region's left edge
      {0, {0.01f, 2.5f}, false, true},
      {99, {50, 47}, false, false},  // on the right edge
  };
  for (const auto& c : cases) {
    LocalTracker& t = s.trackers[c.k];
    t.trackedPosition = c.tracked;
    s.updatePosition(region, c.force);
    const cv::Point2f expected = c.kept ? c.tracked : t.cellCentre;
    EXPECT_EQ(t.position, expected) << "tracker " << c.k << " at " << c.tracked;
  }
}

// The predictions fit the share of inliers among outcomes that followed an inlier, with one such
// success counted at the start: after an inlier and an outlier that is 2 of 3, and after the last
// step 3 of 4. Right after the outlier the prediction is 0, as no inlier has followed an outlier
// yet.
TEST_F(CellStructureFixture, MarkovCountersFollowOutcomesAndResetRestoresThem) {
  LocalTracker& t = s.trackers[3];
  struct Step {
    bool inlier;
    float prediction;
  } steps[] = {{true, 1.f}, {false, 0.f}, {true, 2.f / 3}, {true, 3.f / 4}};
  for (const auto& step : steps) {
    std::vector<int> inliers;
    if (step.inlier) inliers.push_back(3);
    s.updateModels(inliers);
    EXPECT_FLOAT_EQ(s.prediction.computeMarkovTransitionProb(t), step.prediction);
  }
  EXPECT_THAT(t.history, testing::ElementsAre(1, 0, 1, 1));
  EXPECT_THAT(s.trackers[4].history, testing::ElementsAre(0, 0, 0, 0));

  t.status = 0;
  t.nccValue = t.fbError = t.flowError = 0.4f;
  s.resetPosition(region);
  const LocalTracker fresh;
  EXPECT_EQ(t.count11, fresh.count11);
  EXPECT_EQ(t.count01, fresh.count01);
  EXPECT_EQ(t.count1, fresh.count1);
  EXPECT_EQ(t.count0, fresh.count0);
  EXPECT_EQ(t.status, 1);
  EXPECT_EQ(t.nccValue, 1.f);
  EXPECT_EQ(t.fbError, 0.f);
  EXPECT_EQ(t.flowError, 0.f);
  // Resetting restores the counters but keeps the recorded outcomes.
  EXPECT_EQ(t.history.size(), 4u);
  for (LocalTracker& any : s.trackers) {
    EXPECT_EQ(s.prediction.computeMarkovTransitionProb(any), 1.f);
    EXPECT_EQ(any.position, any.cellCentre);
  }
}

TEST_F(CellStructureFixture, HistoryKeepsTheRecentOutcomesInOrder) {
  const int steps = 5000;
  std::vector<int> inlier{3}, none;
  for (int k = 0; k < steps; ++k) s.updateModels(k % 3 == 0 ? inlier : none);
  const std::vector<unsigned int>& history = s.trackers[3].history;
  EXPECT_GE(history.size(), 1000u);
  EXPECT_LE(history.size(), 2000u);
  // history[0] belongs to this step: with 1500 outcomes kept it would be step 3500, an outlier, as
  // 3500 % 3 is 2. The exact length is left open; only its bounds are checked.
  const int first = steps - int(history.size());
  for (size_t j = 0; j < history.size(); ++j)
    ASSERT_EQ(history[j], (first + int(j)) % 3 == 0 ? 1u : 0u) << j;
}

// One row of ten local trackers; tracker 4's flow failed.
class TentativeFixture : public testing::Test {
 protected:
  void SetUp() override {
    p.fot_numberOfLocalTrackers = 10;
    BBox region = box(0, 0, 100, 1);
    s.initStructure(region, p);
    ASSERT_EQ(s.trackers.size(), 10u);
    for (int k = 0; k < 10; ++k) {
      LocalTracker& t = s.trackers[k];
      t.nccValue = 0.1f * k;
      t.flowError = float(k);
      t.fbError = float(k);
      t.neighbourhoodValue = kNaN;
    }
    // Tracker 4 fails but keeps its values, and they still count in the medians: flow errors 0 ...
    // 9 give 4.5, whereas without the 4 the median would be 5.
    s.trackers[4].status = 0;
  }
  std::vector<int> tentative(int predictorType) {
    s.prediction.predictorType = predictorType;
    // The 42 must be gone afterwards: old contents are replaced, not added to.
    std::vector<int> idx = {42};
    s.getTentativeInliersIdx(idx);
    return idx;
  }
  Properties p;
  CellStructure s;
};

TEST_F(TentativeFixture, EachPredictorRejectsBelowItsThreshold) {
  using testing::ElementsAre;
  // Each call switches on at most one predictor by its bit, so values changed for one do not
  // affect the next. With no bit set only tracker 4 drops out.
  EXPECT_THAT(tentative(0), ElementsAre(0, 1, 2, 3, 5, 6, 7, 8, 9));
  // 30 % quantile 0.3, less 0.001: 0, 0.1 and 0.2 fall.
  EXPECT_THAT(tentative(2), ElementsAre(3, 5, 6, 7, 8, 9));
  // Median flow error 4.5; at or above falls.
  EXPECT_THAT(tentative(1), ElementsAre(0, 1, 2, 3));
  s.trackers[9].fbError = kNaN;  // median of 0 ... 8 is 4, plus 0.001
  EXPECT_THAT(tentative(8), ElementsAre(0, 1, 2, 3, 9));
  s.trackers[1].markovPrediction = 0.5f;
  s.trackers[2].markovPrediction = 0.51f;
  EXPECT_THAT(tentative(16), ElementsAre(0, 2, 3, 5, 6, 7, 8, 9));
  s.trackers[3].neighbourhoodValue = 0.17f;
  s.trackers[5].neighbourhoodValue = 0.18f;
  EXPECT_THAT(tentative(4), ElementsAre(0, 1, 2, 5, 6, 7, 8, 9));
}

TEST_F(TentativeFixture, NanNeverRejectsAndTakesPartInTheQuantileAsItIs) {
  s.trackers[4].nccValue = s.trackers[5].nccValue = kNaN;
  // The two NaN stay where they are during the selection, which then places 0.1
  // at index 3: only 0 falls. Had they been moved last (or left out), the
  // element would have been 0.3 (or 0.2), and 1 and 2 would fall too.
  EXPECT_THAT(tentative(2), testing::ElementsAre(1, 2, 3, 5, 6, 7, 8, 9));
  // Comparisons with NaN are false, so a tracker without a value passes even with three predictors
  // at once.
  for (LocalTracker& t : s.trackers) t.nccValue = t.flowError = t.markovPrediction = kNaN;
  EXPECT_THAT(tentative(2 | 1 | 16), testing::ElementsAre(0, 1, 2, 3, 5, 6, 7, 8, 9));
}

TEST_F(TentativeFixture, FailedFlowIsNeverTentative) {
  for (LocalTracker& t : s.trackers) t.status = 0;
  EXPECT_TRUE(tentative(0).empty());
  EXPECT_TRUE(tentative(31).empty());
}

TEST(Median, IgnoresNanAndAveragesTheMiddlePair) {
  struct Case {
    std::vector<float> values;
    float median;
  } cases[] = {
      {{3, kNaN, 1}, 2}, {{kNaN}, 0}, {{}, 0}, {{4, 1, 3, 2}, 2.5f}, {{5}, 5}, {{9, 1, 5}, 5},
  };
  for (auto& c : cases) {
    const std::vector<float> before = c.values;
    EXPECT_EQ(median(c.values), c.median) << testing::PrintToString(before);
    ASSERT_EQ(c.values.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
      EXPECT_TRUE(c.values[i] == before[i] || (std::isnan(c.values[i]) && std::isnan(before[i])));
  }
}

}  // namespace
