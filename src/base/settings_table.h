#pragma once

#include <string>
#include <vector>

#include <fusiontracker/settings.h>

// One setting as the configuration's readers and checkers see it, made from
// the table of include/fusiontracker/settings.h.
struct SettingKey {
  const char* key;
  bool whole;
  double designed;
  // The accepted values: lowest <= value <= highest, infinite for no bound.
  double lowest, highest;
  // Left out of a file, a designed setting is noted; an optional one is not.
  bool noted;
  const char* summary;
  const char* bounds;
};

// Every setting, in the order of the table.
const std::vector<SettingKey>& settingKeys();
const SettingKey* findSettingKey(const std::string& key);

// "whole numbers from 3 to 255", "numbers from 0 up", "0 or 1", ...
std::string rangeText(const SettingKey& setting);
// The value as a file would show it: 0.03, 1e-10, 255.
std::string valueText(double value);
// Why `value` (whole already for a whole-number setting) cannot be the
// setting's, naming the key, the value and the range; "" when it can.
std::string rangeProblem(const SettingKey& setting, double value);
