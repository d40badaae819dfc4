/*
 * Checks the exact progress text for given frames done, frames in total and seconds elapsed.
 */
#include "video/progress.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressLine, ShowsFramesSpeedAndTimeLeft) {
  struct Case {
    int done, total;
    double seconds;
    std::string line;
  };
  // One frame of 400 in one second leaves 399 seconds, shown as 6:39. A total of 0 drops the bar
  // and the time left.
  const Case cases[] = {
      {0, 10, 0, "[..............................] 0/10 frames  0.0 fps  --:-- left"},
      {5, 10, 2, "[###############...............] 5/10 frames  2.5 fps  0:02 left"},
      {1, 400, 1, "[..............................] 1/400 frames  1.0 fps  6:39 left"},
      // A count that was only an estimate never shows more than done.
      {12, 10, 4, "[##############################] 10/10 frames  3.0 fps  0:00 left"},
      {7, 0, 2, "7 frames  3.5 fps"},
  };
  for (const auto& c : cases) EXPECT_EQ(progressLine(c.done, c.total, c.seconds), c.line);
}

}  // namespace
