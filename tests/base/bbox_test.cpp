#include "bbox.h"

#include <gtest/gtest.h>

namespace {

BBox rect(float x0, float y0, float x1, float y1) {
  return BBox{{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
}

TEST(BBox, OffsetBoxesOverlapOneThird) {
  BBox a = rect(0, 0, 10, 10), b = rect(5, 0, 15, 10);
  EXPECT_NEAR(a.overlapGeneral(b), 1.0 / 3.0, 1e-6);
}

}  // namespace
