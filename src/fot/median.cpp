/*
 * Selects the middle with nth_element on a copy without NaNs, which would break its ordering; {4,
 * 1, 3, 2} gives (3 + 2) / 2 = 2.5.
 */
#include "fot/median.h"

#include <algorithm>
#include <cmath>

float median(std::vector<float>& values) {
  std::vector<float> copy;
  copy.reserve(values.size());
  for (float v : values)
    if (!std::isnan(v)) copy.push_back(v);
  if (copy.empty()) return 0;
  const size_t c = copy.size();
  std::nth_element(copy.begin(), copy.begin() + c / 2, copy.end());
  const float upper = copy[c / 2];
  if (c % 2 == 1) return upper;
  std::nth_element(copy.begin(), copy.begin() + (c / 2 - 1), copy.end());
  return 0.5f * (upper + copy[c / 2 - 1]);
}
