/*
 * Checks how the evidence of one frame becomes a yes or no on presence and a confidence. A used
 * detection takes the calibration's fixed value, other frames map the model's all-wrong share
 * through a logistic curve, and a region outside the frame is absent with confidence zero whatever
 * else holds. The last test covers that share itself, the final entry of the belief divided by the
 * sum.
 */
#include "fusion/presence.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(FramePresence, ACalibratedConfidenceAndPresentWhenMoreLikelyOnTheObjectThanNot) {
  // logit(confidence) = 1 + 0.5 logit(p); a used detection 0.99.
  const ConfidenceCalibration calibration{1.0, 0.5, 0.99};
  auto expected = [](double p) { return 1.0 / (1.0 + std::exp(-(1.0 + 0.5 * std::log(p / (1 - p))))); };
  struct Case {
    const char* name;
    PresenceEvidence evidence;
    bool present;
    double confidence;
  };
  // The second field of the evidence is the probability that every tracker is wrong, and p is one
  // minus it: 0.875 gives p = 0.125, logit -1.95, mapped 0.027 and confidence 0.507, so still
  // present. At 1.0 the logit would be infinite, so p is held at 1e-6. A confidence of -1 here
  // leaves the value unchecked.
  const Case cases[] = {
      {"a used detection", {true, 0.9, true}, true, 0.99},
      {"some tracker correct with 0.75", {false, 0.25, true}, true, expected(0.75)},
      {"every tracker wrong with 0.875", {false, 0.875, true}, true, expected(0.125)},
      // logit(p) = -2 is the point where the mapped value is one half.
      {"just more likely on than not", {false, 1 / (1 + std::exp(-2.0)) - 1e-9, true}, true, -1},
      {"just less likely", {false, 1 / (1 + std::exp(-2.0)) + 1e-9, true}, false, -1},
      {"sure that every tracker is wrong", {false, 1.0, true}, false, expected(1e-6)},
      {"no probability from the model", {false, kNaN, true}, false, 0.0},
      {"outside the frame, though detected", {true, 0.0, false}, false, 0.0},
      {"outside the frame, though held correct", {false, 0.0, false}, false, 0.0},
  };
  for (const Case& c : cases) {
    const Presence presence = framePresence(c.evidence, calibration);
    EXPECT_EQ(presence.present, c.present) << c.name;
    if (c.confidence >= 0) {
      EXPECT_NEAR(presence.confidence, c.confidence, 1e-12) << c.name;
    }
  }
  // A frame that could not be used.
  EXPECT_FALSE(Presence{}.present);
  EXPECT_EQ(Presence{}.confidence, 0.0);
}

TEST(FramePresence, EachModelHasAMonotoneCalibration) {
  for (const ConfidenceCalibration& c : {designedModelCalibration(), learningModelCalibration()}) {
    EXPECT_GT(c.slope, 0.0);
    EXPECT_GT(c.detection, 0.5);
    EXPECT_LE(c.detection, 1.0);
  }
}

TEST(FramePresence, OneComponentIsSureOfAnyRegionInTheFrame) {
  EXPECT_TRUE(componentPresence(true).present);
  EXPECT_EQ(componentPresence(true).confidence, 1.0);
  EXPECT_FALSE(componentPresence(false).present);
  EXPECT_EQ(componentPresence(false).confidence, 0.0);
}

TEST(FramePresence, AllWrongShareIsTheLastStatesPartOfTheBelief) {
  EXPECT_DOUBLE_EQ(allWrongShare((cv::Mat_<double>(4, 1) << 2, 1, 0, 1)), 0.25);
  // However small the sum is, it still divides: 1e-300 over itself is a full share.
  EXPECT_DOUBLE_EQ(allWrongShare((cv::Mat_<double>(2, 1) << 0, 1e-300)), 1.0);
  for (const cv::Mat& undefined :
       {cv::Mat(), cv::Mat(cv::Mat::zeros(8, 1, CV_64F)), cv::Mat((cv::Mat_<double>(2, 1) << kNaN, 1))})
    EXPECT_TRUE(std::isnan(allWrongShare(undefined)));
}

}  // namespace
