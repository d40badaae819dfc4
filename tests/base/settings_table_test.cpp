/*
 * Holds the range of each setting against a second table of bounds written here, so that a bound
 * changed in the settings alone fails the test. The walk over that table sets the finite bounds
 * and the nearest values beyond them through Properties and reads back what was kept. A loop over
 * settingKeys() then fails for a key without a row, which the walk alone would miss. The last test
 * compares the texts made for ranges and values.
 */
#include "base/settings_table.h"

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "base/properties.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// A double holds each int exactly, and also the whole number one past either end, so 2147483648 is
// a distinct value that can be refused.
constexpr double kIntMax = std::numeric_limits<int>::max();
constexpr double kIntMin = std::numeric_limits<int>::lowest();

// What each component can work with; a new setting needs its row here.
struct Bounds {
  const char* key;
  double lowest, highest;
};

const Bounds kBounds[] = {
    {"fot_klt_winSize", 3, 255},
    {"fot_klt_maxLevel", 0, 30},
    {"fot_klt_count", 1, 100},
    {"fot_klt_eps", 0, 10},
    {"fot_ransac_transformationType", 0, 3},
    {"fot_ransac_maxIter", 1, 100000},
    {"fot_ransac_thrSquare", 0, inf},
    {"fot_ransac_prob", 0, 1},
    {"fot_markovThr", 0, 1},
    {"fot_nhThr", 0, 1},
    {"fot_nhSimilarityThrSquared", 0, inf},
    {"fot_predictorType", 0, 31},
    {"fot_templateSize", 2, 256},
    {"fot_confidenceMeasure", kIntMin, kIntMax},
    {"fot_numberOfLocalTrackers", 1, 10000},
    {"hmm_learningWin", kIntMin, kIntMax},
    {"hmm_baumWelshNumIter", kIntMin, kIntMax},
    {"hmm_minTransition", 0, 1},
    {"hmm_skipAllWrongAnchors", 0, 1},
    {"detector_workingSide", 0, kIntMax},
    {"detector_maxKeypoints", 0, kIntMax},
    {"detector_exactMatching", 0, 1},
    {"detector_searchSides", 0, 1000},
    {"detector_fullSearchPeriod", 0, kIntMax},
    {"hmm_model", 0, 1},
    {"hmm_doubtfulOverlap", 0, 0.5},
    {"fusion_outputRule", 0, 1},
    {"fusion_detectionRule", 0, 1},
    {"fusion_repositioning", 0, 1},
    {"fusion_correctTrackers", 0, 1},
    {"fusion_trackedSide", 0, 4096},
    {"fusion_seed", 1, kIntMax},
    {"kcf_fastTransformSizes", 0, 1},
    {"kcf_fewerTransforms", 0, 1},
};

// The nearest value past a bound that the setting could be given.
double beyond(double bound, double direction, bool whole) {
  // The direction is -1 or 1. A whole bound of 3 going down gives 2; a bound of 0 that takes
  // fractions gives the negative double closest to zero. Going up from infinity stays at infinity.
  return whole ? bound + direction : std::nextafter(bound, direction * inf);
}

TEST(SettingRanges, EveryKeyTakesItsBoundsAndRefusesWhatLiesBeyond) {
  std::set<std::string> walked;
  for (const Bounds& b : kBounds) {
    const SettingKey* setting = findSettingKey(b.key);
    ASSERT_NE(setting, nullptr) << b.key;
    walked.insert(b.key);
    EXPECT_EQ(setting->lowest, b.lowest) << b.key;
    EXPECT_EQ(setting->highest, b.highest) << b.key;
    EXPECT_EQ(rangeProblem(*setting, setting->designed), "") << b.key;
    for (const double accepted : {b.lowest, b.highest}) {
      // An infinite bound means that there is no limit; it is not itself a value to be taken.
      if (std::isinf(accepted)) continue;
      Properties p;
      EXPECT_EQ(p.set(b.key, accepted), "") << b.key << " " << accepted;
      double read = 0;
      EXPECT_TRUE(p.get(b.key, read));
      EXPECT_EQ(read, accepted) << b.key;
    }
    // Where the highest bound is infinite, the value beyond it is infinity itself, which must
    // still be refused. NaN is tried apart because it compares false with both bounds, so a plain
    // check of less and greater would let it through.
    for (const double refused : {beyond(b.lowest, -1, setting->whole),
                                 beyond(b.highest, 1, setting->whole),
                                 std::numeric_limits<double>::quiet_NaN()}) {
      if (std::isinf(refused) && !std::isinf(b.highest)) continue;
      Properties p;
      const std::string problem = p.set(b.key, refused);
      EXPECT_EQ(problem.rfind(std::string(b.key) + " is " + valueText(refused) + "; it takes ", 0),
                0u)
          << b.key << " " << refused << ": " << problem;
      double kept = 0;
      EXPECT_TRUE(p.get(b.key, kept));
      // A refused value must leave the designed one in place.
      EXPECT_EQ(kept, setting->designed) << b.key << " changed by " << refused;
    }
  }
  for (const SettingKey& setting : settingKeys())
    EXPECT_TRUE(walked.count(setting.key)) << setting.key << " has no row of bounds";
}

TEST(SettingRanges, RangesReadAsTheirKind) {
  struct Case {
    const char* key;
    const char* text;
  };
  for (const Case& c : {Case{"fot_klt_winSize", "whole numbers from 3 to 255"},
                        Case{"fot_klt_eps", "numbers from 0 to 10"},
                        Case{"fot_ransac_thrSquare", "numbers from 0 up"},
                        Case{"hmm_skipAllWrongAnchors", "0 or 1"},
                        Case{"hmm_learningWin", "whole numbers from -2147483648 to 2147483647"},
                        Case{"detector_workingSide", "whole numbers from 0 to 2147483647"}})
    EXPECT_EQ(rangeText(*findSettingKey(c.key)), c.text) << c.key;
  EXPECT_EQ(valueText(0.03), "0.03");
  EXPECT_EQ(valueText(1e-10), "1e-10");
  // The minus sets the sign bit of the NaN, which C's own formatting may show as "-nan"; the text
  // must come without it.
  EXPECT_EQ(valueText(-std::numeric_limits<double>::quiet_NaN()), "nan");
}

}  // namespace
