/*
 * Runs the whole tracker on rendered sequences whose object position is known for each frame. A
 * test initialises the core with frame 0 and its true region, tracks later frames in order, and
 * compares the returned region by overlap or inspects the core's parts. The model's step count
 * shows whether a frame was really processed or only answered with the previous region. Standard
 * output is captured around the runs, and each capture must be ended before another one starts.
 */
#include "fusion/core.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "detector/search_window.h"
#include "regions.h"
#include "synthetic/synthetic_sequence.h"

namespace {

// Every test here starts with the core already initialised on frame 0, so tracking begins at frame
// 1. The capture begun in SetUp lasts until TearDown, so it also covers what the test body prints.
class CoreOnSyntheticFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    SyntheticSpec spec;
    spec.frames = 20;
    sequence = std::make_unique<SyntheticSequence>(spec);
    SyntheticFrame first = sequence->frame(0);
    const cv::Rect2f r = first.object;
    initial = box(r.x, r.y, r.width, r.height);
    ::testing::internal::CaptureStdout();
    core.init(first.image, initial, properties);
  }
  void TearDown() override { ::testing::internal::GetCapturedStdout(); }

  std::unique_ptr<SyntheticSequence> sequence;
  Properties properties;
  Core core;
  BBox initial;
};

TEST_F(CoreOnSyntheticFrames, InitLearnsATwentyPixelTemplateAndTheObjectColours) {
  EXPECT_EQ(core.nccTemplate.size(), cv::Size(20, 20));
  EXPECT_EQ(core.nccTemplate.type(), CV_8UC1);
  EXPECT_EQ(core.objectHist.data.size(), 4096u);
  EXPECT_EQ(core.model->steps(), 0);
}

TEST_F(CoreOnSyntheticFrames, UnusableFramesReturnThePreviousRegionAndTouchNothing) {
  cv::Mat next = sequence->frame(1).image;
  // One good frame first: the region to be repeated is then a tracked one, and a step count that
  // stays at 1 shows that the unusable frames did not reach the model.
  const BBox first = core.track(next);
  ASSERT_EQ(core.model->steps(), 1);
  const cv::Size size = next.size();
  cv::Mat empty, small(40, 30, CV_8UC3, cv::Scalar::all(90));
  cv::Mat twoChannels(size, CV_8UC2, cv::Scalar::all(90)), deep(size, CV_16UC3, cv::Scalar::all(9));
  // In turn: no pixels, a size other than the first frame's, an unsupported channel count, and
  // 16-bit depth.
  for (cv::Mat* frame : {&empty, &small, &twoChannels, &deep}) {
    const BBox again = core.track(*frame);
    EXPECT_EQ(again.tl, first.tl);
    EXPECT_EQ(again.br, first.br);
    EXPECT_EQ(core.model->steps(), 1);
  }
}

TEST_F(CoreOnSyntheticFrames, GreyAndFourChannelFramesAreTracked) {
  cv::Mat grey, bgra;
  cv::cvtColor(sequence->frame(1).image, grey, cv::COLOR_BGR2GRAY);
  cv::cvtColor(sequence->frame(2).image, bgra, cv::COLOR_BGR2BGRA);
  for (cv::Mat* frame : {&grey, &bgra}) {
    const BBox region = core.track(*frame);
    EXPECT_FALSE(region.isNull());
  }
  // One step for each frame shows that both were processed; a rejected frame would also have
  // returned a region that is not null.
  EXPECT_EQ(core.model->steps(), 2);
  EXPECT_EQ(core.regions.size(), 4u);
}

TEST_F(CoreOnSyntheticFrames, FollowsTheObjectOverAFewFrames) {
  BBox region;
  for (int i = 1; i < 8; ++i) {
    cv::Mat frame = sequence->frame(i).image;
    region = core.track(frame);
  }
  const cv::Rect2f r = sequence->frame(7).object;
  BBox truth{{r.x, r.y}, {r.x + r.width, r.y}, {r.x, r.y + r.height},
             {r.x + r.width, r.y + r.height}};
  // Overlap with the true box, not equal corners: the estimate may be off by a little, but a
  // tracker left behind by the object fails.
  EXPECT_GT(region.overlapGeneral(truth), 0.6);
}

// A frame beyond the largest tracked side is tracked scaled down to it: the
// regions that go out are the frame's, those inside the scaled frame's.
TEST(Core, LargeFramesAreTrackedScaledDownAndAnsweredInTheirOwnPixels) {
  SyntheticSpec spec;
  spec.frames = 8;
  const SyntheticSequence sequence(spec);
  const auto boxOf = [](const cv::Rect2f& r) { return box(r.x, r.y, r.width, r.height); };
  Properties properties;
  Core core;
  // Set before init, so that the first frame and everything learnt from it are already at the
  // reduced scale. Half the width as the bound halves the frame.
  core.largestTrackedSide = spec.width / 2;
  SyntheticFrame first = sequence.frame(0);
  BBox region = boxOf(first.object);
  ::testing::internal::CaptureStdout();
  core.init(first.image, region, properties);
  BBox found;
  for (int i = 1; i < spec.frames; ++i) {
    cv::Mat frame = sequence.frame(i).image;
    found = core.track(frame);
  }
  ::testing::internal::GetCapturedStdout();
  BBox truth = boxOf(sequence.frame(spec.frames - 1).object);
  EXPECT_GT(found.overlapGeneral(truth), 0.6);
  // The true box in the scaled frame's pixels. Pixel centres lie at whole numbers, so half a pixel
  // is added before halving and taken off after it: x = 100 becomes 100.5 * 0.5 - 0.5 = 49.75, not
  // 50.
  BBox halved = truth;
  for (cv::Point2f* p : {&halved.tl, &halved.tr, &halved.bl, &halved.br})
    *p = (*p + cv::Point2f(0.5f, 0.5f)) * 0.5f - cv::Point2f(0.5f, 0.5f);
  EXPECT_GT(core.regions[3].overlapGeneral(halved), 0.5) << "the colour tracker's, in the scaled frame";
}

TEST(Core, UnusableFirstFrameKeepsReportingTheInitialRegion) {
  Properties properties;
  Core core;
  cv::Mat twoChannels(60, 80, CV_8UC2, cv::Scalar::all(90));
  BBox region{{10, 10}, {30, 10}, {10, 30}, {30, 30}};
  core.init(twoChannels, region, properties);
  // This frame would be usable, but nothing was learnt from the first one, so the core must still
  // answer with the initial region and leave the model at 0 steps.
  cv::Mat frame(60, 80, CV_8UC3, cv::Scalar::all(90));
  EXPECT_EQ(core.track(frame).br, region.br);
  EXPECT_EQ(core.model->steps(), 0);
}

// The first region holds the object, so the first tracked frame's detector
// searches only around it, as after any frame with the object present.
TEST(Core, FirstTrackedFrameSearchesTheWindowAroundTheFirstRegion) {
  SyntheticSpec spec;
  spec.frames = 2;
  spec.width = 640;
  spec.height = 480;
  const SyntheticSequence sequence(spec);
  Properties properties;
  // A window of limited size and a full search only now and then; the first tracked frame must not
  // be one of the full searches.
  properties.detector_searchSides = 4;
  properties.detector_fullSearchPeriod = 10;
  Core core;
  SyntheticFrame first = sequence.frame(0);
  const cv::Rect2f r = first.object;
  BBox region = box(r.x, r.y, r.width, r.height);
  const cv::Rect window = searchWindow(region, first.image.size(), 4);
  // Guards the test itself: if the window covered nearly the whole frame, finding no keypoints
  // outside it would prove little.
  ASSERT_LT(window.area(), first.image.size().area() / 2);
  ::testing::internal::CaptureStdout();
  core.init(first.image, region, properties);
  cv::Mat next = sequence.frame(1).image;
  core.track(next);
  ::testing::internal::GetCapturedStdout();
  size_t inside = 0, outside = 0;
  // frameKeypoints holds several lists, so the counts run over all of them.
  for (const std::vector<cv::KeyPoint>& found : core.detector.frameKeypoints)
    for (const cv::KeyPoint& k : found) ++(cv::Rect2f(window).contains(k.pt) ? inside : outside);
  // Without this check a detector that found no keypoints at all would pass the next one.
  EXPECT_GT(inside, 0u);
  EXPECT_EQ(outside, 0u);
}

}  // namespace
