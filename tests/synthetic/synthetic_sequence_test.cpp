#include "synthetic/synthetic_sequence.h"

#include <gtest/gtest.h>

namespace {

SyntheticSpec smallSpec(unsigned seed) {
  SyntheticSpec spec;
  spec.frames = 12;
  spec.seed = seed;
  spec.occlusionStart = 5;
  spec.occlusionLength = 2;
  return spec;
}

TEST(SyntheticSequence, SameSeedGivesTheSameFramesOtherSeedsDiffer) {
  SyntheticSequence a(smallSpec(3)), b(smallSpec(3)), c(smallSpec(4));
  for (int i : {0, 5, 11}) {
    EXPECT_EQ(cv::norm(a.frame(i).image, b.frame(i).image, cv::NORM_INF), 0) << i;
    EXPECT_EQ(a.frame(i).object, b.frame(i).object) << i;
  }
  EXPECT_GT(cv::norm(a.frame(0).image, c.frame(0).image, cv::NORM_L1), 0);
}

TEST(SyntheticSequence, ObjectMovesScalesAndStaysInsideTheFrame) {
  SyntheticSpec spec = smallSpec(1);
  SyntheticSequence seq(spec);
  const cv::Rect2f first = seq.frame(0).object, middle = seq.frame(6).object;
  EXPECT_NE(first.tl(), middle.tl());
  EXPECT_GT(middle.width, first.width * 1.2f);
  for (int i = 0; i < seq.size(); ++i) {
    cv::Rect2f box = seq.frame(i).object;
    EXPECT_GE(box.x, 0);
    EXPECT_GE(box.y, 0);
    EXPECT_LE(box.x + box.width, spec.width);
    EXPECT_LE(box.y + box.height, spec.height);
  }
}

TEST(SyntheticSequence, OccluderCoversPartOfTheObjectOnlyDuringTheOcclusion) {
  SyntheticSpec spec = smallSpec(1);
  SyntheticSpec open = spec;
  open.occlusionLength = 0;
  SyntheticSequence occluded(spec), clear(open);
  for (int i = 0; i < spec.frames; ++i) {
    double diff = cv::norm(occluded.frame(i).image, clear.frame(i).image, cv::NORM_L1);
    bool during = i >= spec.occlusionStart && i < spec.occlusionStart + spec.occlusionLength;
    EXPECT_EQ(diff > 0, during) << i;
  }
}

TEST(SyntheticSequence, GroundTruthLineListsCornersClockwiseFromTopLeft) {
  EXPECT_EQ(groundTruthLine(cv::Rect2f(10, 20, 30, 40)), "10,20,40,20,40,60,10,60");
}

}  // namespace
