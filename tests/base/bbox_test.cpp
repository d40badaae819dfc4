/*
 * Checks the geometry of the four-cornered box on shapes whose results can be worked out by hand.
 * Overlap is compared with known ratios in both directions, blending with corner averages, and the
 * axis-aligning conversion with and without its shrink step. Degenerate input, such as boxes
 * without area or a side without length, has its own cases, since callers then meet NaN or need
 * finite numbers.
 */
#include "base/bbox.h"

#include <cmath>

#include <gtest/gtest.h>

#include "regions.h"

namespace {

// The 45-degree square with corners (50,0), (100,50), (50,100), (0,50).
BBox diamond() { return BBox{{50, 0}, {100, 50}, {0, 50}, {50, 100}}; }

struct OverlapCase {
  const char* name;
  BBox a, b;
  double expected;
};

TEST(BBoxOverlap, KnownCases) {
  // The expected values are intersection over union. For the box offset by half, 5 x 10 = 50 is
  // shared and 100 + 100 - 50 = 150 is covered, which gives 1/3.
  const OverlapCase cases[] = {
      {"identical", rect(10, 10, 20, 20), rect(10, 10, 20, 20), 1.0},
      {"disjoint", rect(0, 0, 10, 10), rect(30, 30, 40, 40), 0.0},
      {"offset by half", rect(0, 0, 10, 10), rect(5, 0, 15, 10), 1.0 / 3.0},
      {"inner box", rect(0, 0, 20, 20), rect(5, 5, 15, 15), 100.0 / 400.0},
      // Crossing points with negative coordinates are dropped: only the part
      // inside the frame's quadrant is intersected.
      {"beyond left edge", rect(-10, 0, 10, 10), rect(0, 0, 10, 10), 100.0 / 200.0},
      {"diamond in its square", diamond(), rect(0, 0, 100, 100), 5000.0 / 10000.0},
  };
  for (const auto& c : cases) {
    BBox a = c.a, b = c.b;
    EXPECT_NEAR(a.overlapGeneral(b), c.expected, 1e-6) << c.name;
    // The measure has to be symmetric, so the order of the two boxes may not change it.
    EXPECT_NEAR(b.overlapGeneral(a), c.expected, 1e-6) << c.name << " (swapped)";
  }
}

TEST(BBoxOverlap, ZeroAreaBoxesGiveNaN) {
  BBox a = rect(5, 5, 5, 5), b = rect(5, 5, 5, 5);
  double ov = a.overlapGeneral(b);
  EXPECT_TRUE(std::isnan(ov));
  // NaN compares false with any number, so a threshold test written as "greater than" treats such
  // boxes as not overlapping.
  EXPECT_FALSE(ov > 0.5);
}

TEST(BBox, IsNullLooksOnlyAtTopLeftAndBottomRight) {
  BBox box{};
  EXPECT_TRUE(box.isNull());
  box.tr = {7, 3};
  box.bl = {1, 9};
  EXPECT_TRUE(box.isNull());
  // NaN is not equal to zero, so a NaN coordinate in a corner that is looked at makes the box
  // count as not null.
  box.br.x = NAN;
  EXPECT_FALSE(box.isNull());
  EXPECT_FALSE(rect(0, 0, 1, 1).isNull());
}

TEST(BBox, AverageBlendsCornerWise) {
  BBox a = rect(0, 0, 10, 10), b = rect(10, 20, 30, 40);
  BBox mean = a;
  // The weight is the share of the other box: at 0.5 the bottom-right corners (10,10) and (30,40)
  // meet at (20,25), at 1.0 the other box replaces this one, and at 0.0 nothing changes.
  mean.averageWithBBox(b, 0.5);
  EXPECT_EQ(mean.tl, cv::Point2f(5, 10));
  EXPECT_EQ(mean.br, cv::Point2f(20, 25));
  BBox copy = a;
  copy.averageWithBBox(b, 1.0);
  EXPECT_EQ(copy.tr, b.tr);
  BBox same = a;
  same.averageWithBBox(b, 0.0);
  EXPECT_EQ(same.bl, a.bl);
}

TEST(BBoxAxisAlign, AlignedBoxIsNotShrunk) {
  BBox box = rect(3, 4, 30, 40);
  box.convertToAxisAlignBBox(true);
  EXPECT_EQ(box.tl, cv::Point2f(3, 4));
  EXPECT_EQ(box.br, cv::Point2f(30, 40));
}

TEST(BBoxAxisAlign, DiamondBecomesShrunkBoundingSquare) {
  BBox plain = diamond();
  plain.convertToAxisAlignBBox(false);
  EXPECT_EQ(plain.tl, cv::Point2f(0, 0));
  EXPECT_EQ(plain.br, cv::Point2f(100, 100));

  BBox shrunk = diamond();
  shrunk.convertToAxisAlignBBox(true);
  // The shrink keeps the centre (50,50) and scales the half side of 50 to about 40, so the left
  // edge lands near 9.985 and the bottom near 90.015.
  const double s = 0.8003;
  EXPECT_NEAR(shrunk.tl.x, 50 - 50 * s, 0.01);
  EXPECT_NEAR(shrunk.br.y, 50 + 50 * s, 0.01);
  EXPECT_TRUE(shrunk.isAxisAligned());
}

TEST(BBoxAxisAlign, MirroredRotationsShrinkAlike) {
  // Left sides at 30 and 60 degrees from the vertical.
  auto tilted = [](double degrees) {
    const double a = degrees * CV_PI / 180.0;
    const float dx = float(100 * std::sin(a)), dy = float(100 * std::cos(a));
    // A parallelogram whose left side runs from bl up to tl.
    return BBox{{200 + dx, 200 - dy}, {300 + dx, 200 - dy}, {200, 200}, {300, 200}};
  };
  // Measures the shrink as shrunk width over plain bounding width. The box comes in by value and
  // is copied once more, so both conversions start from the same tilted shape.
  auto factor = [](BBox box) {
    BBox bounds = box;
    bounds.convertToAxisAlignBBox(false);
    box.convertToAxisAlignBBox(true);
    return (box.br.x - box.tl.x) / (bounds.br.x - bounds.tl.x);
  };
  EXPECT_NEAR(factor(tilted(30)), 0.8668, 1e-3);
  EXPECT_NEAR(factor(tilted(60)), 0.8666, 1e-3);
}

TEST(BBoxAxisAlign, ZeroLengthLeftSideStaysFinite) {
  // tl and bl coincide, so the left side has no direction to take an angle from.
  BBox box{{10, 10}, {30, 5}, {10, 10}, {40, 30}};
  box.convertToAxisAlignBBox(true);
  EXPECT_TRUE(std::isfinite(box.tl.x) && std::isfinite(box.br.y));
  EXPECT_TRUE(box.isAxisAligned());
}

TEST(BBox, StrictInsideExcludesTheBoundary) {
  BBox box = rect(0, 0, 10, 10);
  EXPECT_TRUE(box.containsStrictly({5, 5}));
  // The point lies on the left edge, x = 0, and so counts as outside.
  EXPECT_FALSE(box.containsStrictly({0, 5}));
  EXPECT_FALSE(box.containsStrictly({11, 5}));
}

}  // namespace
