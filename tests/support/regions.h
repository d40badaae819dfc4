#pragma once

#include "base/bbox.h"

// An axis-aligned region from its top-left corner and its size.
inline BBox box(float x, float y, float w, float h) {
  return BBox{{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}};
}

// An axis-aligned region from its top-left and bottom-right corners.
inline BBox rect(float x0, float y0, float x1, float y1) {
  return BBox{{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
}
