#include "detector/trained_matcher.h"

#include <thread>
#include <utility>
#include <vector>

#include <opencv2/features2d.hpp>

#include <gtest/gtest.h>

#include "frames.h"

namespace {

cv::FlannBasedMatcher kdTreeMatcher() {
  return cv::FlannBasedMatcher(cv::makePtr<cv::flann::KDTreeIndexParams>(4),
                               cv::makePtr<cv::flann::SearchParams>(32, 0.0f, true));
}

void expectSameMatches(const std::vector<cv::DMatch>& a, const std::vector<cv::DMatch>& b,
                       int frame) {
  ASSERT_EQ(a.size(), b.size()) << "frame " << frame;
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].queryIdx, b[i].queryIdx) << "frame " << frame << " query " << i;
    EXPECT_EQ(a[i].trainIdx, b[i].trainIdx) << "frame " << frame << " query " << i;
    EXPECT_EQ(a[i].distance, b[i].distance) << "frame " << frame << " query " << i;
  }
}

int differingMatches(const std::vector<cv::DMatch>& a, const std::vector<cv::DMatch>& b) {
  int differing = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) differing += a[i].trainIdx != b[i].trainIdx;
  return differing;
}

// Three frames against a model and a background that is renewed before the
// last one: as a matcher on a new thread per frame, a fresh clone for each
// match, finds them.
TEST(TrainedMatcher, KdTreesTrainedOnceMatchAsTreesTrainedOnANewThreadEveryFrame) {
  cv::theRNG() = cv::RNG(12345);  // this thread's own draws must not matter
  const cv::FlannBasedMatcher prototype = kdTreeMatcher();
  const cv::Mat model = siftLikeRows(40, 1);
  const cv::Mat backgrounds[] = {siftLikeRows(1500, 2), siftLikeRows(1500, 3)};
  const int backgroundOfFrame[] = {0, 0, 1};

  TrainedMatcher modelMatcher(4, 32), backgroundMatcher(4, 32);
  for (int frame = 0; frame < 3; ++frame) {
    const cv::Mat query = siftLikeRows(300, uint64(10 + frame));
    const cv::Mat& background = backgrounds[backgroundOfFrame[frame]];
    std::vector<cv::DMatch> modelExpected, backgroundExpected;
    std::thread([&] {
      prototype.match(query, model, modelExpected);
      prototype.match(query, background, backgroundExpected);
    }).join();

    const uint64 ownState = cv::theRNG().state;
    const uint64 afterModel = modelMatcher.train(model, cv::RNG().state);
    backgroundMatcher.train(background, afterModel);
    EXPECT_EQ(cv::theRNG().state, ownState) << "frame " << frame;
    std::vector<cv::DMatch> modelFound, backgroundFound;
    modelMatcher.match(query, modelFound);
    backgroundMatcher.match(query, backgroundFound);
    expectSameMatches(modelFound, modelExpected, frame);
    expectSameMatches(backgroundFound, backgroundExpected, frame);

    // The generator's state is what makes the trees the same.
    TrainedMatcher otherTrees(4, 32);
    otherTrees.train(background, cv::RNG().state);
    std::vector<cv::DMatch> otherFound;
    otherTrees.match(query, otherFound);
    EXPECT_GT(differingMatches(otherFound, backgroundExpected), 0) << "frame " << frame;
  }
}

// The detector searches only some frame rows in the trees: a row's match must
// not depend on which other rows are searched with it.
TEST(TrainedMatcher, ARowMatchesAloneAsAmongAllRows) {
  TrainedMatcher trees(4, 32);
  trees.train(siftLikeRows(1500, 4), cv::RNG().state);
  const cv::Mat query = siftLikeRows(400, 5);
  std::vector<cv::DMatch> all, some;
  trees.match(query, all);
  ASSERT_EQ(all.size(), 400u);
  cv::Mat subset;
  std::vector<int> picked;
  for (int i = 3; i < query.rows; i += 7) {
    subset.push_back(query.row(i));
    picked.push_back(i);
  }
  trees.match(subset, some);
  ASSERT_EQ(some.size(), picked.size());
  for (size_t k = 0; k < some.size(); ++k) {
    EXPECT_EQ(some[k].queryIdx, int(k));
    EXPECT_EQ(some[k].trainIdx, all[size_t(picked[k])].trainIdx) << "row " << picked[k];
    EXPECT_EQ(some[k].distance, all[size_t(picked[k])].distance) << "row " << picked[k];
  }
}

TEST(TrainedMatcher, RowsChangedInPlaceAreTrainedAgain) {
  cv::Mat rows = siftLikeRows(2, 6);
  const cv::Mat query = siftLikeRows(1, 7);
  TrainedMatcher matcher(4, 32);
  std::vector<cv::DMatch> found;
  matcher.match(query, found);
  EXPECT_TRUE(found.empty());

  query.copyTo(rows.row(0));
  matcher.train(rows, 7);
  matcher.match(query, found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].trainIdx, 0);
  EXPECT_EQ(found[0].distance, 0.0f);

  rows.row(0).setTo(200);
  query.copyTo(rows.row(1));
  matcher.train(rows, 7);
  matcher.match(query, found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].trainIdx, 1);
  EXPECT_EQ(found[0].distance, 0.0f);

  matcher.train(cv::Mat(0, 128, CV_32F), 7);
  matcher.match(query, found);
  EXPECT_TRUE(found.empty()) << "no rows, no trees";
}

// The trees search their own copy of the rows: the caller's may change or go.
TEST(TrainedMatcher, TrainRowsMayChangeOrGoAfterTraining) {
  const cv::Mat query = siftLikeRows(50, 8);
  const cv::Mat rows = siftLikeRows(300, 9);
  TrainedMatcher kept(4, 32), dropped(4, 32);
  kept.train(rows, 5);
  {
    cv::Mat own = rows.clone();
    dropped.train(own, 5);
    own.setTo(255);
  }
  std::vector<cv::DMatch> fromKept, fromDropped;
  kept.match(query, fromKept);
  dropped.match(query, fromDropped);
  ASSERT_EQ(fromKept.size(), 50u);
  expectSameMatches(fromDropped, fromKept, 0);

  // Their copy is equal to the rows and trains nothing anew.
  const cv::Mat copy = kept.rows();
  ASSERT_EQ(copy.size(), rows.size());
  EXPECT_NE(copy.data, rows.data);
  EXPECT_EQ(cv::norm(copy, rows, cv::NORM_INF), 0.0);
  EXPECT_EQ(kept.train(copy, 5), kept.train(rows, 5));
  EXPECT_EQ(kept.rows().data, copy.data) << "trained anew";
  kept.reset();
  EXPECT_TRUE(kept.rows().empty());
}

// Rows handed over are kept as they are where they lie one after the other
// (a range of whole rows does), and copied where they do not; the trees are
// the same either way.
TEST(TrainedMatcher, HandedOverRowsAreKeptWithoutACopy) {
  const cv::Mat query = siftLikeRows(50, 8);
  const cv::Mat all = siftLikeRows(300, 9);
  TrainedMatcher copied(4, 32);
  copied.train(all.rowRange(0, 200), 5);
  std::vector<cv::DMatch> expected;
  copied.match(query, expected);

  TrainedMatcher kept(4, 32);
  cv::Mat wholeRows = all.rowRange(0, 200);
  const uchar* lying = wholeRows.data;
  kept.train(std::move(wholeRows), 5);
  EXPECT_EQ(kept.rows().data, lying);
  std::vector<cv::DMatch> found;
  kept.match(query, found);
  expectSameMatches(expected, found, 0);

  cv::Mat wide(200, 256, CV_32F, cv::Scalar(0));
  all.rowRange(0, 200).copyTo(wide.colRange(0, 128));
  cv::Mat strided = wide.colRange(0, 128);
  const uchar* stridedData = strided.data;
  TrainedMatcher fromStrided(4, 32);
  fromStrided.train(std::move(strided), 5);
  EXPECT_NE(fromStrided.rows().data, stridedData);
  EXPECT_TRUE(fromStrided.rows().isContinuous());
  fromStrided.match(query, found);
  expectSameMatches(expected, found, 0);
}

}  // namespace
