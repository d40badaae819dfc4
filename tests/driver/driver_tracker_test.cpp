#include "driver/driver_tracker.h"

#include <gtest/gtest.h>

namespace {

// The drivers read frames reduced for the whole tracker alone: a component
// alone tracks the image it is given, whatever the setting.
TEST(DriverTracker, TakesReducedFramesAsItsSettingSaysForTheWholeTrackerAlone) {
  struct Case {
    const char* component;
    int setting, trackedSide;
  };
  for (const Case& c : {Case{"", 256, 256}, Case{"", 0, 0}, Case{"kcf", 256, 0}}) {
    fusiontracker::Config config = fusiontracker::Config().set("fusion_trackedSide", c.setting);
    config.component(c.component);
    EXPECT_EQ(DriverTracker(config, nullptr).trackedSide(), c.trackedSide)
        << "'" << c.component << "' " << c.setting;
  }
}

}  // namespace
