#include "fusion/presence.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(FramePresence, DetectionOrACorrectTrackerInTheFrame) {
  struct Case {
    const char* name;
    PresenceEvidence evidence;
    bool present;
    double confidence;
  };
  const Case cases[] = {
      {"a used detection is sure", {true, 0b000, 0.9, true}, true, 1.0},
      {"one tracker held correct", {false, 0b010, 0.25, true}, true, 0.75},
      {"every tracker wrong", {false, 0b000, 0.875, true}, false, 0.125},
      {"wrong, but not by much", {false, 0b000, 0.375, true}, false, 0.625},
      {"no probability from the model", {false, 0b111, kNaN, true}, true, 0.0},
      {"outside the frame, though detected", {true, 0b111, 0.0, false}, false, 0.0},
      {"outside the frame, though held correct", {false, 0b111, 0.0, false}, false, 0.0},
  };
  for (const Case& c : cases) {
    const Presence presence = framePresence(c.evidence);
    EXPECT_EQ(presence.present, c.present) << c.name;
    EXPECT_DOUBLE_EQ(presence.confidence, c.confidence) << c.name;
  }
  // A frame that could not be used.
  EXPECT_FALSE(Presence{}.present);
  EXPECT_EQ(Presence{}.confidence, 0.0);
}

TEST(FramePresence, OneComponentIsSureOfAnyRegionInTheFrame) {
  EXPECT_TRUE(componentPresence(true).present);
  EXPECT_EQ(componentPresence(true).confidence, 1.0);
  EXPECT_FALSE(componentPresence(false).present);
  EXPECT_EQ(componentPresence(false).confidence, 0.0);
}

TEST(FramePresence, AllWrongShareIsTheLastStatesPartOfTheBelief) {
  EXPECT_DOUBLE_EQ(allWrongShare((cv::Mat_<double>(4, 1) << 2, 1, 0, 1)), 0.25);
  EXPECT_DOUBLE_EQ(allWrongShare((cv::Mat_<double>(2, 1) << 0, 1e-300)), 1.0);
  for (const cv::Mat& undefined :
       {cv::Mat(), cv::Mat(cv::Mat::zeros(8, 1, CV_64F)), cv::Mat((cv::Mat_<double>(2, 1) << kNaN, 1))})
    EXPECT_TRUE(std::isnan(allWrongShare(undefined)));
}

}  // namespace
