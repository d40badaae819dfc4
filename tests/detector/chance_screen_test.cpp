#include "detector/chance_screen.h"

#include <gtest/gtest.h>

#include "detector/detection_rules.h"
#include "frames.h"

namespace {

// Every row screened out fails the chance test with every model row; and the
// screen does keep rows: near copies of a model row, whose distance is far
// below its typical one.
TEST(ChanceScreen, RowsScreenedOutFailWithEveryModelRow) {
  const cv::Mat model = siftLikeRows(30, 1);
  cv::Mat frame = siftLikeRows(300, 2);
  for (int i = 0; i < 300; i += 37) model.row(i % 30).copyTo(frame.row(i));
  // Typical distances of the model rows to the frame, so that most frame rows
  // are typical of every model row.
  std::vector<std::pair<double, double>> stats;
  for (int j = 0; j < model.rows; ++j) {
    double sum = 0, squares = 0;
    for (int i = 0; i < frame.rows; ++i) {
      const double d = cv::norm(frame.row(i), model.row(j), cv::NORM_L2);
      sum += d;
      squares += d * d;
    }
    const double mean = sum / frame.rows;
    stats.emplace_back(mean, std::sqrt(squares / frame.rows - mean * mean));
  }
  // One model row without statistics is never matched: it cannot keep a row.
  stats.pop_back();

  const std::vector<unsigned char> may = mayPassChanceTest(frame, model, stats);
  ASSERT_EQ(may.size(), size_t(frame.rows));
  int kept = 0;
  for (int i = 0; i < frame.rows; ++i) {
    kept += may[size_t(i)];
    bool anyPasses = false;
    for (size_t j = 0; j < stats.size(); ++j) {
      const double d = cv::norm(frame.row(i), model.row(int(j)), cv::NORM_L2);
      anyPasses = anyPasses || passesChanceTest(d, stats[j].first, stats[j].second);
    }
    const bool copyOfAModelRow = i % 37 == 0 && i % 30 != 29;
    EXPECT_TRUE(may[size_t(i)] || !(anyPasses || copyOfAModelRow)) << "row " << i;
  }
  EXPECT_LT(kept, frame.rows / 2);

  EXPECT_EQ(mayPassChanceTest(frame, model, {}), std::vector<unsigned char>(300, 0));
  EXPECT_TRUE(mayPassChanceTest(cv::Mat(), model, stats).empty());
}

}  // namespace
