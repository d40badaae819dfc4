#include "fot/flow_derivatives.h"

#include <cstring>
#include <limits>

#include <gtest/gtest.h>
#include <opencv2/video/tracking.hpp>

#include "frames.h"

namespace {

struct Case {
  cv::Size size;
  int window;
  int maxLevel;
};

// Levels as the flock builds them: no derivatives, room for the window.
std::vector<cv::Mat> levelsOf(const cv::Mat& grey, int window, int maxLevel) {
  std::vector<cv::Mat> levels;
  cv::buildOpticalFlowPyramid(grey, levels, cv::Size(window, window), maxLevel, false);
  return levels;
}

// Whole bordered derivative image of a level.
cv::Mat bordered(const cv::Mat& derivatives, int window) {
  cv::Mat whole = derivatives;
  whole.adjustROI(window, window, window, window);
  return whole;
}

class FlowDerivatives : public testing::TestWithParam<Case> {};

// With a point on every pixel, every derivative (the zero border too) is
// OpenCV's own.
TEST_P(FlowDerivatives, EveryMadeValueIsOpenCVsOwn) {
  const Case c = GetParam();
  const cv::Mat grey = blurredTexture(c.size);
  const cv::Size window(c.window, c.window);
  std::vector<cv::Mat> reference;
  cv::buildOpticalFlowPyramid(grey, reference, window, c.maxLevel, true);
  std::vector<cv::Point2f> everywhere;
  for (int y = -c.window; y < c.size.height + c.window; ++y)
    for (int x = -c.window; x < c.size.width + c.window; ++x) everywhere.emplace_back(x, y);
  const std::vector<cv::Mat> made =
      withDerivativesAround(levelsOf(grey, c.window, c.maxLevel), everywhere, window);
  ASSERT_EQ(made.size(), reference.size());
  for (size_t i = 1; i < made.size(); i += 2) {
    const cv::Mat ours = bordered(made[i], c.window), theirs = bordered(reference[i], c.window);
    ASSERT_EQ(ours.size(), theirs.size()) << "level " << i / 2;
    EXPECT_EQ(cv::norm(ours, theirs, cv::NORM_INF), 0) << "level " << i / 2;
  }
}

// The flow of any points, near the edges, outside, not finite, gives the same
// positions, states and errors as the flow that makes every derivative itself.
TEST_P(FlowDerivatives, TheFlowFollowsEveryPointAsWithoutThem) {
  const Case c = GetParam();
  const cv::Mat first = blurredTexture(c.size), second = shifted(first, 2.5f, -1.25f);
  const cv::Size window(c.window, c.window);
  const std::vector<cv::Mat> a = levelsOf(first, c.window, c.maxLevel),
                             b = levelsOf(second, c.window, c.maxLevel);
  const float w = float(c.size.width), h = float(c.size.height);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<cv::Point2f> points = {{w / 2, h / 2}, {0, 0},          {w - 1, h - 1},
                                     {-0.5f, h / 3}, {w + 3, 2},      {-float(c.window), 1},
                                     {nan, 5},       {3, 1e30f},      {-1e9f, -1e9f},
                                     {w * 0.3f, h * 0.8f}};
  // Off the pixel grid, so that the last row and column of each window count.
  for (int k = 0; k < 40; ++k) points.emplace_back(w * (k % 8) / 7.f + 0.37f, h * (k / 8) / 4.f + 0.61f);
  const cv::TermCriteria criteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, 20, 0.03);
  // Each point alone too, so that nothing its window needs is made for another.
  std::vector<std::vector<cv::Point2f>> sets = {points};
  for (const cv::Point2f& p : points) sets.push_back({p});
  for (const std::vector<cv::Point2f>& set : sets)
    for (int flags : {0, int(cv::OPTFLOW_USE_INITIAL_FLOW)}) {
      std::vector<cv::Point2f> expected = set, got = set;
      std::vector<unsigned char> expectedStatus, gotStatus;
      std::vector<float> expectedError, gotError;
      cv::calcOpticalFlowPyrLK(a, b, set, expected, expectedStatus, expectedError, window,
                               c.maxLevel, criteria, flags, 1e-4);
      cv::calcOpticalFlowPyrLK(withDerivativesAround(a, set, window), b, set, got, gotStatus,
                               gotError, window, c.maxLevel, criteria, flags, 1e-4);
      ASSERT_EQ(got.size(), expected.size());
      for (size_t k = 0; k < got.size(); ++k) {
        // Bitwise, so that NaN positions compare too.
        EXPECT_EQ(std::memcmp(&got[k], &expected[k], sizeof(cv::Point2f)), 0) << set[k];
        EXPECT_EQ(gotStatus[k], expectedStatus[k]) << set[k];
        EXPECT_EQ(std::memcmp(&gotError[k], &expectedError[k], sizeof(float)), 0) << set[k];
      }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FlowDerivatives,
                         testing::Values(Case{{64, 48}, 21, 3}, Case{{37, 23}, 5, 2},
                                         Case{{9, 1}, 3, 0}, Case{{1, 7}, 3, 0},
                                         Case{{2, 2}, 3, 0}, Case{{1, 1}, 3, 0}));

}  // namespace
