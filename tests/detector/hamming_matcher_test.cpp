#include "detector/hamming_matcher.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Rows of `width` bytes whose bytes are drawn from [0, levels): with few
// levels most distances tie.
cv::Mat bitRows(int rows, int width, int levels, uint64 seed) {
  cv::Mat table(rows, width, CV_8U);
  if (rows > 0) cv::RNG(seed).fill(table, cv::RNG::UNIFORM, 0, levels);
  return table;
}

struct Case {
  const char* name;
  int queries;
  int trains;
  int width;
  int levels;
};

// FREAK and ORB widths, a width of no whole word, random and tie-heavy
// tables, a last chunk and a last group of queries that are not full, one
// train row, and empty tables on either side.
const Case kCases[] = {
    {"FreakRandom", 300, 700, 64, 256},   {"OrbRandom", 257, 500, 32, 256},
    {"FreakTies", 131, 400, 64, 2},       {"OrbTies", 70, 333, 32, 2},
    {"OddWidthTies", 67, 90, 13, 3},      {"AllRowsEqual", 9, 50, 32, 1},
    {"OneTrainRow", 5, 1, 64, 256},       {"OneQueryRow", 1, 40, 32, 4},
    {"NoQuery", 0, 40, 32, 256},          {"NoTrainRow", 40, 0, 32, 256},
};

TEST(HammingMatcher, GivesTheMatchesOfTheBruteForceMatcher) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const cv::Mat query = bitRows(c.queries, c.width, c.levels, 1);
    const cv::Mat train = bitRows(c.trains, c.width, c.levels, 2);
    std::vector<cv::DMatch> expected, found(3);  // stale entries must go
    cv::BFMatcher(cv::NORM_HAMMING, false).match(query, train, expected);
    matchHamming(query, train, found);
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].queryIdx, expected[i].queryIdx) << "query " << i;
      EXPECT_EQ(found[i].trainIdx, expected[i].trainIdx) << "query " << i;
      EXPECT_EQ(found[i].imgIdx, expected[i].imgIdx) << "query " << i;
      EXPECT_EQ(found[i].distance, expected[i].distance) << "query " << i;
    }
  }
}

TEST(HammingMatcher, RowsOfAViewAreReadThroughTheirStride) {
  const cv::Mat wide = bitRows(60, 96, 256, 3);
  const cv::Mat query = wide(cv::Rect(8, 0, 32, 30)), train = wide(cv::Rect(40, 30, 32, 30));
  std::vector<cv::DMatch> expected, found;
  cv::BFMatcher(cv::NORM_HAMMING, false).match(query, train, expected);
  matchHamming(query, train, found);
  ASSERT_EQ(found.size(), expected.size());
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].trainIdx, expected[i].trainIdx) << "query " << i;
    EXPECT_EQ(found[i].distance, expected[i].distance) << "query " << i;
  }
}

}  // namespace
