#include "detector/byte_distances.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "frames.h"

namespace {

// The whole range of bytes, on widths with and without a remainder past the
// vector lanes, on rows that are parts of larger ones: the integer distances
// have the bits of OpenCV's float ones.
TEST(ByteDistances, HaveTheBitsOfOpenCvsFloatSums) {
  for (const int cols : {128, 7, 33}) {
    cv::Mat bytes(90, cols + 3, CV_8U), floats;
    cv::RNG(cols).fill(bytes, cv::RNG::UNIFORM, 0, 256);
    bytes.row(0).setTo(255);
    bytes.row(1).setTo(0);
    bytes.convertTo(floats, CV_32F);
    const cv::Mat a = floats(cv::Rect(1, 0, cols, 50)), b = floats(cv::Rect(2, 50, cols, 40));
    cv::Mat expected, found;
    cv::batchDistance(a, b, expected, CV_32F, cv::noArray(), cv::NORM_L2SQR);
    squaredByteDistances(wholeByteRows(a), wholeByteRows(b), found);
    ASSERT_EQ(found.size(), expected.size()) << cols;
    EXPECT_EQ(cv::norm(found, expected, cv::NORM_INF), 0) << cols;
  }
}

TEST(ByteDistances, OnlyWholeBytesAreTaken) {
  const cv::Mat rows = siftLikeRows(4, 3);
  EXPECT_EQ(wholeByteRows(rows).type(), CV_16SC1);
  // In the vector lanes and in the columns past them.
  for (const int column : {100, 121}) {
    for (const float value : {0.5f, -1.0f, 256.0f, std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity()}) {
      cv::Mat changed = rows.colRange(0, 123).clone();
      changed.at<float>(2, column) = value;
      EXPECT_TRUE(wholeByteRows(changed).empty()) << value << " at " << column;
    }
  }
  cv::Mat doubles;
  rows.convertTo(doubles, CV_64F);
  EXPECT_TRUE(wholeByteRows(doubles).empty());
}

}  // namespace
