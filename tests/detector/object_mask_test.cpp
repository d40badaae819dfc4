#include "detector/object_mask.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include "regions.h"

namespace {

// A red 40 x 40 square at (40, 30) on a green 120 x 100 frame.
cv::Mat redSquareOnGreen() {
  cv::Mat frame(100, 120, CV_8UC3, cv::Scalar(30, 160, 40));
  cv::rectangle(frame, cv::Rect(40, 30, 40, 40), cv::Scalar(30, 40, 200), cv::FILLED);
  return frame;
}

TEST(ForegroundPrior, KernelPeaksAtTheCentreAndJustEnclosesTheBox) {
  const cv::Mat prior = foregroundPrior(cv::Rect(0, 0, 60, 60), 10, 10, 50, 50);
  EXPECT_DOUBLE_EQ(prior.at<double>(30, 30), 0.6369426751592356);
  EXPECT_GT(prior.at<double>(10, 10), 0.0);
  EXPECT_LT(prior.at<double>(10, 10), prior.at<double>(20, 20));
  EXPECT_EQ(prior.at<double>(9, 30), 0.0);
  EXPECT_EQ(prior.at<double>(30, 51), 0.0);
  // A window gives the same values at the same frame pixels.
  const cv::Rect window(8, 20, 30, 40);
  const cv::Mat part = foregroundPrior(window, 10, 10, 50, 50);
  ASSERT_EQ(part.size(), window.size());
  EXPECT_EQ(cv::norm(part, prior(window), cv::NORM_INF), 0.0);
}

TEST(ObjectMask, ColouredObjectIsForeground) {
  const ObjectMask object = segmentObject(redSquareOnGreen(), rect(34, 24, 86, 76));
  ASSERT_EQ(object.mask.size(), cv::Size(120, 100));
  EXPECT_EQ(object.mask.at<unsigned char>(50, 60), 255);
  EXPECT_EQ(object.mask.at<unsigned char>(25, 35), 0);  // green corner of the box
  EXPECT_EQ(object.mask.at<unsigned char>(5, 5), 0);    // outside the box
  // The square covers 1600 of the box's 52 x 52 pixels, a little more after dilation.
  EXPECT_TRUE(object.isTrusted());
}

TEST(ObjectMask, MostlyBackgroundBoxIsNotTrusted) {
  const ObjectMask object = segmentObject(redSquareOnGreen(), rect(5, 5, 115, 95));
  EXPECT_FALSE(object.isTrusted());
}

TEST(ObjectMask, TrustedFromHalfTheBoxOn) {
  ObjectMask object;
  object.foregroundMean = 127.4;
  EXPECT_FALSE(object.isTrusted());
  object.foregroundMean = 127.5;
  EXPECT_TRUE(object.isTrusted());
}

TEST(ObjectMask, UnusableBoxesGiveAnEmptyObject) {
  const BBox cases[] = {
      rect(40, 30, 40, 70),        // no width
      rect(200, 150, 260, 190),    // beyond the frame: clamped to one corner pixel
  };
  for (const BBox& box : cases) {
    const ObjectMask object = segmentObject(redSquareOnGreen(), box);
    EXPECT_EQ(object.foregroundMean, 0.0);
    EXPECT_EQ(cv::countNonZero(object.mask), 0);
  }
  cv::Mat wide;
  redSquareOnGreen().convertTo(wide, CV_16UC3);
  EXPECT_EQ(segmentObject(wide, rect(34, 24, 86, 76)).foregroundMean, 0.0);
  EXPECT_EQ(segmentObject(cv::Mat(), rect(34, 24, 86, 76)).foregroundMean, 0.0);
}

TEST(ObjectMask, RegionReachingBeyondTheFrameIsClamped) {
  // The box is cut at the frame's left and top edges; the square stays foreground.
  const ObjectMask object = segmentObject(redSquareOnGreen(), rect(-30, -40, 85, 75));
  EXPECT_EQ(object.mask.at<unsigned char>(50, 60), 255);
}

}  // namespace
