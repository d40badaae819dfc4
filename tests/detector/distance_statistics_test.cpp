#include "detector/distance_statistics.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

// Mean and population deviation of the distances of `row` to every row of `all`.
std::pair<double, double> populationStats(const cv::Mat& row, const cv::Mat& all, int norm) {
  double sum = 0, squares = 0;
  for (int r = 0; r < all.rows; ++r) sum += float(cv::norm(row, all.row(r), norm));
  const double mean = sum / all.rows;
  for (int r = 0; r < all.rows; ++r) {
    const double d = float(cv::norm(row, all.row(r), norm)) - mean;
    squares += d * d;
  }
  return {mean, std::sqrt(squares / all.rows)};
}

TEST(DistanceStatistics, SmallFrameIsSampledWhole) {
  // With at most 100 frame features the sample is all of them, whatever the
  // shuffle, so the statistics are those of the whole frame.
  struct Case {
    int type, norm;
  };
  for (const Case c : {Case{CV_8U, cv::NORM_HAMMING}, Case{CV_32F, cv::NORM_L2}}) {
    cv::Mat frame(30, 16, c.type);
    cv::RNG(5).fill(frame, cv::RNG::UNIFORM, 0, 255);
    const cv::Mat model = frame.rowRange(3, 6);
    RandGenerator random;
    const auto stats = distanceStatistics(model, frame, c.norm, random);
    ASSERT_EQ(stats.size(), 3u);
    for (int j = 0; j < 3; ++j) {
      const auto expected = populationStats(model.row(j), frame, c.norm);
      EXPECT_NEAR(stats[size_t(j)].first, expected.first, 1e-4) << "norm " << c.norm;
      EXPECT_NEAR(stats[size_t(j)].second, expected.second, 1e-4) << "norm " << c.norm;
    }
  }
}

TEST(DistanceStatistics, LargeFrameIsSampledByOurOwnGenerator) {
  // 1500 features: each model row sees a random tenth of the frame, drawn
  // from the generator it is given and from nothing else.
  cv::Mat frame(1500, 1, CV_32F);
  for (int r = 0; r < frame.rows; ++r) frame.at<float>(r, 0) = float(r);
  const cv::Mat model = cv::Mat::zeros(2, 1, CV_32F);
  RandGenerator first, second;
  const auto a = distanceStatistics(model, frame, cv::NORM_L2, first);
  std::srand(77);
  for (int i = 0; i < 10; ++i) std::rand();
  const auto b = distanceStatistics(model, frame, cv::NORM_L2, second);
  EXPECT_EQ(a, b);
  // The two rows are sampled differently, and a sample is not the whole frame.
  EXPECT_NE(a[0], a[1]);
  EXPECT_NE(a[0].first, populationStats(model.row(0), frame, cv::NORM_L2).first);
}

}  // namespace
