/*
 * Expands the settings table into a list of SettingKey records and words their values, ranges and
 * range errors. The list is built once and then only read: findSettingKey searches it, and
 * rangeProblem composes its message from valueText and rangeText.
 */
#include "base/settings_table.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
enum Kind { designed, optional };

// A whole-number setting's bounds are at most those of an int.
double bound(bool whole, double value) {
  if (!whole) return value;
  // Clamping turns an infinite bound into the limit of an int, 2147483647 at the top where int has
  // 32 bits, so rangeText can always name both ends.
  return std::max(double(std::numeric_limits<int>::lowest()),
                  std::min(double(std::numeric_limits<int>::max()), value));
}

// Makes one initialiser of a SettingKey, in the order of its fields. Group a and name b give the
// key "a_b", and the comma at the end separates the entries.
#define FUSIONTRACKER_SETTING_KEY(group, name, type, designedValue, lowest, highest, kind, \
                                  summary, why)                                            \
  {#group "_" #name, std::is_same<type, int>::value, double(designedValue),                \
   bound(std::is_same<type, int>::value, lowest), bound(std::is_same<type, int>::value, highest), \
   kind == designed, summary, why},

}  // namespace

const std::vector<SettingKey>& settingKeys() {
  // The vector does not change after the first call, so the pointers that findSettingKey returns
  // into it stay valid.
  static const std::vector<SettingKey> keys = {FUSIONTRACKER_SETTINGS(FUSIONTRACKER_SETTING_KEY)};
  return keys;
}

#undef FUSIONTRACKER_SETTING_KEY

const SettingKey* findSettingKey(const std::string& key) {
  for (const SettingKey& setting : settingKeys())
    if (key == setting.key) return &setting;
  return nullptr;
}

std::string valueText(double value) {
  // Written out because C libraries differ in how they print a NaN, sign included.
  if (std::isnan(value)) return "nan";
  char text[32];
  // Fifteen digits hide the binary rounding: 0.03 stays 0.03, where seventeen would show
  // 0.029999999999999999.
  std::snprintf(text, sizeof(text), "%.15g", value);
  return text;
}

std::string rangeText(const SettingKey& s) {
  // A whole number is held in an int, so its range always has both ends.
  if (s.whole && s.highest - s.lowest == 1) return valueText(s.lowest) + " or " + valueText(s.highest);
  if (s.whole) return "whole numbers from " + valueText(s.lowest) + " to " + valueText(s.highest);
  const bool below = std::isfinite(s.lowest), above = std::isfinite(s.highest);
  if (below && above) return "numbers from " + valueText(s.lowest) + " to " + valueText(s.highest);
  if (below) return "numbers from " + valueText(s.lowest) + " up";
  if (above) return "numbers up to " + valueText(s.highest);
  return "any finite number";
}

std::string rangeProblem(const SettingKey& s, double value) {
  // The finite test is needed besides the bounds, since infinity would pass against an infinite
  // upper bound.
  if (std::isfinite(value) && value >= s.lowest && value <= s.highest) return "";
  return std::string(s.key) + " is " + valueText(value) + "; it takes " + rangeText(s);
}
