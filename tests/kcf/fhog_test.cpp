/*
 * Feeds small synthetic images to the FHoG extractor and checks the 31 channels it returns, one
 * matrix per channel with one element per whole 4 x 4 pixel cell. Ramps show which orientation bin
 * a gradient votes into, noise and edges exercise the borders and the clipping, and tiny images
 * cover refusal and empty results. The last test reads the arc cosine table directly.
 */
#include "kcf/fhog.h"

#include <cmath>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

namespace {

const int kCellPx = 4;
const int kChannels = 31;

// A new FHoG for each call keeps results independent of earlier extractions, which the before and
// after comparison relies on.
std::vector<cv::Mat> extract(const cv::Mat& img) {
  FHoG fhog;
  return fhog.extract(img, 2, kCellPx, 9, -1, 0.2f);
}

cv::Mat noise(int rows, int cols, unsigned seed) {
  cv::Mat img(rows, cols, CV_32F);
  cv::RNG rng(seed);
  rng.fill(img, cv::RNG::UNIFORM, 0, 255);
  return img;
}

// A linear ramp whose gradient points at `degrees` (x right, y down).
cv::Mat ramp(double degrees) {
  // With slope 4 the values stay within about 45 of 128, so the ramp never leaves the range 0 to
  // 255.
  const double a = degrees * CV_PI / 180, slope = 4;
  cv::Mat img(16, 16, CV_32F);
  for (int y = 0; y < img.rows; ++y)
    for (int x = 0; x < img.cols; ++x)
      img.at<float>(y, x) = float(128 + slope * (std::cos(a) * (x - 8) + std::sin(a) * (y - 8)));
  return img;
}

double maxOf(const cv::Mat& m) {
  double value;
  cv::minMaxLoc(m, nullptr, &value);
  return value;
}

TEST(FHoG, ImageThinnerThanTwoPixelsIsRefused) {
  for (cv::Size size : {cv::Size(5, 1), cv::Size(1, 5)}) {
    testing::internal::CaptureStderr();
    EXPECT_TRUE(extract(cv::Mat(size, CV_32F, cv::Scalar(7))).empty());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "I must be at least 2x2.\n");
  }
  // Accepted, but too small for a single cell.
  std::vector<cv::Mat> channels = extract(cv::Mat(2, 2, CV_32F, cv::Scalar(7)));
  // 2 / 4 is 0 cells, so the channels exist but are empty, unlike the refusal above, which returns
  // no channels.
  ASSERT_EQ(channels.size(), size_t(kChannels));
  EXPECT_TRUE(channels[0].empty());
}

TEST(FHoG, ConstantImageKeepsEveryChannelBelowOneMillionth) {
  std::vector<cv::Mat> channels = extract(cv::Mat(32, 24, CV_32F, cv::Scalar(128)));
  ASSERT_EQ(channels.size(), size_t(kChannels));
  for (const cv::Mat& c : channels) {
    // 24 columns and 32 rows make 6 x 8 cells; cv::Size takes the width first.
    EXPECT_EQ(c.size(), cv::Size(6, 8));
    EXPECT_EQ(c.type(), CV_32F);
    EXPECT_LT(maxOf(c), 1e-6);
  }
}

struct Orientation {
  double degrees;
  int sensitiveBin;
};

// Lets GoogleTest print a failing parameter as an angle instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Orientation& o) {
  return os << o.degrees << " degrees";
}

class FHoGOrientation : public testing::TestWithParam<Orientation> {};

TEST_P(FHoGOrientation, RampVotesIntoItsNearestBinOnly) {
  const Orientation o = GetParam();
  std::vector<cv::Mat> channels = extract(ramp(o.degrees));
  for (int k = 0; k < 18; ++k) {
    if (k == o.sensitiveBin)
      EXPECT_GT(maxOf(channels[k]), 0.1) << "bin " << k;
    else
      EXPECT_EQ(maxOf(channels[k]), 0.0) << "bin " << k;
  }
  // Channels 18 to 26 ignore the sign of the gradient, so opposite directions share one: bins 5
  // and 14 both lead to channel 23.
  EXPECT_GT(maxOf(channels[18 + o.sensitiveBin % 9]), 0.1);
}

// Bins are centred at multiples of 20 degrees; down is 90, up is 270, and the
// half-bin below 360 wraps to bin 0.
INSTANTIATE_TEST_SUITE_P(Bins, FHoGOrientation,
                         testing::Values(Orientation{90, 5}, Orientation{270, 14},
                                         Orientation{355, 0}, Orientation{345, 17},
                                         Orientation{0, 0}));

// The 16 x 17 whole cells cover rows 0 to 63 and columns 0 to 67. Row 64 and column 68 stay
// unchanged in this test because gradients of the last voting pixels can read them.
TEST(FHoG, PartialCellsAtTheEndAreIgnored) {
  cv::Mat img = noise(66, 70, 3);
  std::vector<cv::Mat> before = extract(img);
  ASSERT_EQ(before.size(), size_t(kChannels));
  EXPECT_EQ(before[0].size(), cv::Size(17, 16));
  // The last row and column neither vote nor feed a voting pixel's gradient.
  img.row(65).setTo(0);
  img.col(69).setTo(255);
  std::vector<cv::Mat> after = extract(img);
  for (int k = 0; k < kChannels; ++k) EXPECT_EQ(cv::norm(before[k], after[k], cv::NORM_INF), 0);
}

TEST(FHoG, OrientationChannelsAreClippedAtPointFour) {
  // A sharp vertical edge concentrates the block energy in one bin, so clipping applies.
  cv::Mat img = noise(32, 32, 5) * 0.01;
  img.colRange(16, 32) += 200;
  std::vector<cv::Mat> channels = extract(img);
  double largest = 0;
  for (int k = 0; k < 27; ++k) {
    EXPECT_LE(maxOf(channels[k]), 0.4 + 1e-6) << "channel " << k;
    largest = std::max(largest, maxOf(channels[k]));
  }
  // The limit must also be reached; without this, features that are merely weak would pass the
  // loop.
  EXPECT_NEAR(largest, 0.4, 1e-6);
}

TEST(FHoG, SingleCellRowOrColumnGivesFiniteFeatures) {
  for (cv::Size size : {cv::Size(40, 6), cv::Size(6, 40), cv::Size(7, 5)}) {
    std::vector<cv::Mat> channels = extract(noise(size.height, size.width, 11));
    ASSERT_EQ(channels.size(), size_t(kChannels));
    double total = 0;
    for (const cv::Mat& c : channels) {
      EXPECT_EQ(c.size(), cv::Size(size.width / kCellPx, size.height / kCellPx));
      // checkRange rejects NaN and infinity, and the sum below rules out features that are finite
      // only because they are all zero.
      EXPECT_TRUE(cv::checkRange(c)) << size;
      total += cv::sum(c)[0];
    }
    EXPECT_GT(total, 0) << size;
  }
}

TEST(FHoG, AcosTableGuardsBothEnds) {
  // The pointer addresses the middle of the table, so negative indices are valid: t[i] stands for
  // acos(i / 10000). The entries past both ends repeat the end values, so a cosine that rounds to
  // 1.0009 still reads 0.
  const float* t = acosTable();
  EXPECT_EQ(t[-10010], 3.1415918f);
  EXPECT_EQ(t[-10000], 3.1415918f);
  EXPECT_EQ(t[0], std::acos(0.0f));
  EXPECT_EQ(t[9999], std::acos(9999.0f / 10000.0f));
  EXPECT_EQ(t[10009], 0.0f);
}

}  // namespace
