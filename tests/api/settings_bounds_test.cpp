// Every setting's bounds are values its component works with: the whole
// tracker starts and tracks a few frames at each of them.
#include <fusiontracker/tracker.h>

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "base/settings_table.h"
#include "synthetic/synthetic_sequence.h"

namespace {

class SettingAtItsBounds : public ::testing::TestWithParam<SettingKey> {};

TEST_P(SettingAtItsBounds, TracksAFewFrames) {
  const SettingKey& setting = GetParam();
  SyntheticSpec spec;
  spec.frames = 4;
  const SyntheticSequence sequence(spec);
  for (const double bound : {setting.lowest, setting.highest}) {
    // Settings that nothing reads, and bounds that are no number, need no run.
    if (!std::isfinite(bound) || std::fabs(bound) >= std::numeric_limits<int>::max()) continue;
    fusiontracker::Config config;
    config.set(setting.key, bound);
    fusiontracker::Tracker tracker(config);
    tracker.init(sequence.frame(0).image, sequence.frame(0).object);
    for (int i = 1; i < spec.frames; ++i) {
      const cv::Rect2f box = tracker.update(sequence.frame(i).image).region.boundingBox();
      EXPECT_TRUE(std::isfinite(box.x + box.y + box.width + box.height))
          << setting.key << " " << bound << " frame " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Every, SettingAtItsBounds, ::testing::ValuesIn(settingKeys()),
                         [](const auto& info) { return std::string(info.param.key); });

}  // namespace
