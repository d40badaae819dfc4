/*
 * Checks by tables of sizes how far a frame is halved for a tracked side, and how the reduced size
 * is rounded.
 */
#include "base/frame_reduction.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameReduction, HalvesWhileTheLongerSideStaysAtLeastTheTrackedSide) {
  struct Case {
    cv::Size size;
    int trackedSide;
    int reduction;
  };
  // Half of 1919 rounds up to 960 and is accepted, half of 1918 is 959 and is not. A tracked side
  // of 1 still stops early, 3840 at 480 and 640 at 320.
  const Case cases[] = {
      {{3840, 2160}, 960, 4},   {{1920, 1080}, 960, 2}, {{1919, 1080}, 960, 2},
      {{1918, 1080}, 960, 1},   {{1280, 720}, 960, 1},  {{1080, 1920}, 960, 2},
      {{7680, 4320}, 960, 8},   {{100000, 10}, 960, 64}, {{3840, 2160}, 0, 1},
      {{3840, 2160}, -5, 1},    {{3840, 2160}, 1, 8},   {{640, 480}, 1, 2},
      {{3840, 2160}, 4096, 1},  {{1, 1}, 960, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size << " to " << c.trackedSide);
    EXPECT_EQ(frameReduction(c.size, c.trackedSide), c.reduction);
  }
}

TEST(FrameReduction, RoundsSizesUpAsLibjpegDoes) {
  EXPECT_EQ(reducedSize({3840, 2160}, 4), cv::Size(960, 540));
  // 3630 / 4 is 907.5 and 2043 / 4 is 510.75, so both sides round up.
  EXPECT_EQ(reducedSize({3630, 2043}, 4), cv::Size(908, 511));
  EXPECT_EQ(reducedSize({5, 3}, 1), cv::Size(5, 3));
}

}  // namespace
