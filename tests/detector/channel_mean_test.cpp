#include "detector/channel_mean.h"

#include <gtest/gtest.h>

namespace {

// Every byte value, widths with and without a remainder past the vector
// lanes, and a window of a larger frame: the bits of the serial means.
TEST(ChannelMean, HasTheBitsOfTheSerialMeans) {
  cv::Mat frame(9, 61, CV_8UC3);
  cv::RNG(5).fill(frame, cv::RNG::UNIFORM, 0, 256);
  frame.row(0).setTo(cv::Scalar(255, 255, 255));
  for (const cv::Rect window : {cv::Rect(0, 0, 61, 9), cv::Rect(3, 1, 37, 7), cv::Rect(5, 2, 16, 3)}) {
    const cv::Mat part = frame(window);
    cv::Mat mean;
    channelMean(part, mean);
    ASSERT_EQ(mean.size(), part.size());
    ASSERT_EQ(mean.type(), CV_32F);
    for (int r = 0; r < part.rows; ++r)
      for (int c = 0; c < part.cols; ++c) {
        const cv::Vec3b p = part.at<cv::Vec3b>(r, c);
        const float expected = (float(p[0]) + float(p[1]) + float(p[2])) / 3.0f;
        EXPECT_EQ(mean.at<float>(r, c), expected) << window << " at " << r << ", " << c;
      }
  }
}

}  // namespace
