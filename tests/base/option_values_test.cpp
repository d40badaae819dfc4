/*
 * Checks that an integer option is accepted only when the whole text is a decimal number within
 * the given bounds.
 */
#include "base/option_values.h"

#include <gtest/gtest.h>

namespace {

TEST(OptionValues, WholeDecimalIntegersWithinTheirRangeOnly) {
  const struct {
    std::string text;
    bool good;
    int value;
  } cases[] = {
      {"7", true, 7},         {"1", true, 1},           {"100", true, 100},     {"+5", true, 5},
      {"0", false, 0},        {"101", false, 0},        {"-3", false, 0},       {"", false, 0},
      {" 5", false, 0},       {"5 ", false, 0},         {"1e3", false, 0},      {"12abc", false, 0},
      {"0x10", false, 0},     {"3.0", false, 0},        {"99999999999999999999", false, 0},
  };
  for (const auto& c : cases) {
    int value = -1;
    EXPECT_EQ(readInteger(c.text, 1, 100, value), c.good) << c.text;
    // A refused text must leave the target untouched, so the -1 set above has to survive.
    EXPECT_EQ(value, c.good ? c.value : -1) << c.text;
  }
  // The upper bound, 4294967295, does not fit a 32-bit int, so the value is read into a long.
  long wide = 0;
  EXPECT_TRUE(readInteger("4294967295", 0L, 4294967295L, wide));
  EXPECT_EQ(wide, 4294967295L);
}

}  // namespace
