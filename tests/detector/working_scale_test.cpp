#include "detector/working_scale.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include "regions.h"

namespace {

void expectSameBox(const BBox& a, const BBox& b) {
  EXPECT_EQ(a.tl, b.tl);
  EXPECT_EQ(a.tr, b.tr);
  EXPECT_EQ(a.bl, b.bl);
  EXPECT_EQ(a.br, b.br);
}

TEST(WorkingScale, ScalesOnlyFramesBeyondTheBound) {
  struct Case {
    cv::Size frame;
    int side;
    bool scales;
    cv::Size working;
  } cases[] = {
      {{1280, 720}, 0, false, {}},          {{1280, 720}, -5, false, {}},
      {{640, 480}, 640, false, {}},         {{1280, 720}, 640, true, {640, 360}},
      {{1210, 681}, 640, true, {640, 360}}, {{480, 960}, 640, true, {320, 640}},
      {{3000, 2}, 640, true, {640, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frame << " side " << c.side);
    const WorkingScale scale(c.frame, c.side);
    EXPECT_EQ(scale.scales(), c.scales);
    if (c.scales) {
      EXPECT_EQ(scale.workingSize(), c.working);
    }
  }
}

TEST(WorkingScale, WithoutScalingEverythingStaysAsItIs) {
  const WorkingScale scale(cv::Size(640, 480), 640);
  const cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(1, 2, 3));
  EXPECT_EQ(scale.toWorking(frame).data, frame.data);
  const BBox region = box(10.3f, 20.7f, 100.1f, 50.9f);
  expectSameBox(scale.toWorking(region), region);
  expectSameBox(scale.toFrame(region), region);
}

TEST(WorkingScale, RegionsMapPixelCentresBothWays) {
  const WorkingScale scale(cv::Size(1280, 720), 640);
  EXPECT_EQ(scale.toWorking(cv::Mat(720, 1280, CV_8UC3)).size(), cv::Size(640, 360));
  // The centres of the first and last pixel map onto those of the small frame.
  const BBox corners = rect(0, 0, 1279, 719);
  const BBox working = scale.toWorking(corners);
  EXPECT_FLOAT_EQ(working.tl.x, -0.25f);
  EXPECT_FLOAT_EQ(working.br.x, 639.25f);
  EXPECT_FLOAT_EQ(working.br.y, 359.25f);
  const BBox back = scale.toFrame(working);
  EXPECT_NEAR(back.tl.x, 0, 1e-4);
  EXPECT_NEAR(back.br.x, 1279, 1e-3);
  EXPECT_NEAR(back.br.y, 719, 1e-3);
  EXPECT_NEAR(back.tr.x, 1279, 1e-3);
  EXPECT_NEAR(back.bl.y, 719, 1e-3);
  // No detection stays no detection.
  EXPECT_TRUE(scale.toFrame(BBox()).isNull());
}

}  // namespace

namespace {

// A window scaled on its own has the whole working frame's pixels there:
// exactly where the scale is a whole number of pixels, within a few levels of
// grey where it is not (the window starts on a frame pixel, at most one
// working pixel off); without scaling it is the frame's.
TEST(WorkingScale, WindowIsScaledAsTheWholeFrameIsThere) {
  cv::Mat frame(480, 720, CV_8UC3);
  cv::RNG(4).fill(frame, cv::RNG::UNIFORM, 0, 256);
  cv::GaussianBlur(frame, frame, cv::Size(0, 0), 3.0);
  struct Case {
    int side;
    int tolerance;
  };
  for (const Case c : {Case{360, 0}, Case{500, 8}, Case{0, 0}}) {
    const WorkingScale scale(frame.size(), c.side);
    const cv::Mat whole = scale.toWorking(frame);
    for (const cv::Rect window : {cv::Rect(40, 30, 100, 80), cv::Rect(0, 0, 64, 64),
                                  cv::Rect(whole.cols - 50, whole.rows - 40, 50, 40)}) {
      const cv::Mat part = scale.toWorking(frame, window);
      ASSERT_EQ(part.size(), window.size()) << c.side;
      EXPECT_LE(cv::norm(part, whole(window), cv::NORM_INF), c.tolerance) << c.side << " " << window;
    }
  }
}

}  // namespace
