#include "detector/kd_forest.h"

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/flann.hpp>

#include <gtest/gtest.h>

#include "frames.h"

namespace {

// Rows of `cols` values: whole numbers of a small range (ties), fractions,
// a few distinct rows repeated, or one row repeated throughout.
enum class Kind { whole, fractions, repeated, identical };

cv::Mat tableOf(Kind kind, int rows, int cols, uint64_t seed) {
  cv::Mat table(rows, cols, CV_32F);
  cv::RNG random(seed);
  switch (kind) {
    case Kind::whole: {
      cv::Mat bytes(rows, cols, CV_8U);
      random.fill(bytes, cv::RNG::UNIFORM, 0, 6);
      bytes.convertTo(table, CV_32F);
      break;
    }
    case Kind::fractions:
      random.fill(table, cv::RNG::NORMAL, 0.0, 10.0);
      break;
    case Kind::repeated: {
      const cv::Mat distinct = tableOf(Kind::fractions, 3, cols, seed + 1);
      for (int r = 0; r < rows; ++r) distinct.row(r % 3).copyTo(table.row(r));
      break;
    }
    case Kind::identical:
      table.setTo(7.5f);
      break;
  }
  return table;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Case {
  Kind kind;
  int rows, cols, trees, checks;
};

// The forest's trees, draws and nearest rows are those of OpenCV's k-d tree
// index on the same rows with the generator in the same state. The index
// searches on a new thread, so that its heap of branches has the room of its
// rows alone; the small tables with many checks fill it.
TEST(KdForest, FindsWhatOpenCvsKdTreeIndexFinds) {
  const Case cases[] = {
      {Kind::whole, 1, 128, 4, 32},      {Kind::whole, 2, 128, 4, 32},
      {Kind::whole, 3, 128, 4, 32},      {Kind::whole, 50, 128, 4, 32},
      {Kind::whole, 1500, 128, 4, 32},   {Kind::fractions, 700, 128, 4, 32},
      {Kind::fractions, 300, 7, 2, 16},  {Kind::fractions, 300, 130, 3, 64},
      {Kind::repeated, 200, 128, 4, 32}, {Kind::identical, 40, 128, 4, 32},
      {Kind::whole, 120, 128, 1, 1},     {Kind::whole, 400, 128, 4, 400},
      {Kind::fractions, 16, 128, 4, 64},  {Kind::fractions, 20, 128, 4, 200},
      {Kind::fractions, 24, 128, 4, 64},
  };
  uint64_t seed = 1;
  for (const Case& c : cases) {
    const std::string name = "rows " + std::to_string(c.rows) + ", cols " +
                             std::to_string(c.cols) + ", kind " + std::to_string(int(c.kind));
    const cv::Mat rows = tableOf(c.kind, c.rows, c.cols, ++seed);
    cv::Mat queries = tableOf(c.kind == Kind::identical ? Kind::fractions : c.kind, 1000, c.cols,
                              ++seed);
    rows.rowRange(0, std::min(rows.rows, 20)).copyTo(queries.rowRange(0, std::min(rows.rows, 20)));

    const uint64 start = 0x1234567 + seed;
    uint64 afterIndex = 0;
    cv::Mat indices, distances;
    std::thread([&] {
      cv::theRNG().state = start;
      cv::flann::Index index(rows, cv::flann::KDTreeIndexParams(c.trees));
      afterIndex = cv::theRNG().state;
      index.knnSearch(queries, indices, distances, 1,
                      cv::flann::SearchParams(c.checks, 0.0f, true));
    }).join();
    cv::theRNG().state = start;
    const KdForest forest(rows, c.trees);
    EXPECT_EQ(cv::theRNG().state, afterIndex) << name << ": the draws differ";

    KdForest::Scratch scratch;
    int differing = 0;
    for (int q = 0; q < queries.rows; ++q) {
      const KdForest::Neighbour found = forest.nearest(queries.ptr<float>(q), c.checks, scratch);
      differing += found.index != indices.at<int>(q, 0) ||
                   !sameBits(found.squaredDistance, distances.at<float>(q, 0));
    }
    EXPECT_EQ(differing, 0) << name;
  }
}

TEST(KdForest, WithoutRowsThereIsNoNeighbour) {
  const KdForest forest(cv::Mat(0, 128, CV_32F), 4);
  EXPECT_TRUE(forest.empty());
  KdForest::Scratch scratch;
  const std::vector<float> query(128, 1.0f);
  EXPECT_EQ(forest.nearest(query.data(), 32, scratch).index, -1);
}

}  // namespace
