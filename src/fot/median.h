#pragma once

#include <vector>

// The median of the values that are not NaN, the mean of the middle two for an
// even count; 0 when there are none. The argument is left unchanged.
float median(std::vector<float>& values);
