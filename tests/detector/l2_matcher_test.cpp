#include "detector/l2_matcher.h"

#include <vector>

#include <gtest/gtest.h>

#include "frames.h"

namespace {

// The matches of OpenCV's brute-force L2 matcher, ties included (whole-number
// rows tie now and then), and none without rows on either side.
TEST(L2Matcher, FindsTheExactNearestRowAsBruteForceDoes) {
  const cv::Mat query = siftLikeRows(300, 1), train = siftLikeRows(500, 2);
  cv::Mat withTies = train.clone();
  query.rowRange(0, 10).copyTo(withTies.rowRange(100, 110));
  query.rowRange(0, 10).copyTo(withTies.rowRange(200, 210));
  for (const cv::Mat& rows : {train, withTies}) {
    std::vector<cv::DMatch> found, expected;
    matchL2(query, rows, found);
    cv::BFMatcher(cv::NORM_L2).match(query, rows, expected);
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].queryIdx, expected[i].queryIdx);
      EXPECT_EQ(found[i].trainIdx, expected[i].trainIdx) << i;
      EXPECT_EQ(found[i].distance, expected[i].distance) << i;
    }
  }
  std::vector<cv::DMatch> none;
  matchL2(query, cv::Mat(0, 128, CV_32F), none);
  EXPECT_TRUE(none.empty());
  matchL2(cv::Mat(0, 128, CV_32F), train, none);
  EXPECT_TRUE(none.empty());
}

}  // namespace
