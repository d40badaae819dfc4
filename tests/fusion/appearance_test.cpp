/*
 * Checks the appearance measures on random texture with a fixed seed: a warped grey template, a
 * colour histogram, and the gates that turn scores into usable confidences. Most cases are
 * degenerate input, where the result must be a plain 0 or an empty histogram and not NaN.
 */
#include "fusion/appearance.h"

#include <cmath>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace {

// Takes two opposite corners, not a width and height; BBox lists its corners as tl, tr, bl, br.
BBox box(float x0, float y0, float x1, float y1) {
  return BBox{{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
}

struct Planes {
  cv::Mat grey, colour;
};

Planes texturedPlanes() {
  cv::RNG rng(5);
  Planes p;
  p.colour.create(60, 80, CV_8UC3);
  rng.fill(p.colour, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(256));
  cv::cvtColor(p.colour, p.grey, cv::COLOR_RGB2GRAY);
  return p;
}

TEST(Appearance, UnchangedRegionOnUnchangedFrameScoresOne) {
  Planes p = texturedPlanes();
  const BBox region = box(10, 12, 40, 44);
  cv::Mat templ = warpTemplate(p.grey, region, 20, 20);
  EXPECT_EQ(templ.size(), cv::Size(20, 20));
  EXPECT_FLOAT_EQ(templateScore(warpTemplate(p.grey, region, 20, 20), templ), 1.0f);
  Histogram object = regionHistogram(p.colour, region);
  EXPECT_NEAR(regionHistogram(p.colour, region).computeSimilarity(&object), 1.0,
              1e-12);
}

TEST(Appearance, RegionCollapsedToOneColumnHasAnEmptyHistogram) {
  Planes p = texturedPlanes();
  Histogram object = regionHistogram(p.colour, box(10, 12, 40, 44));
  // On the 80 x 60 frame these are a box whose x range 10.2 to 10.9 falls within one pixel column,
  // one wholly outside, one with its corners swapped, and one with a NaN edge.
  for (const BBox& region : {box(10.2f, 5, 10.9f, 30), box(100, 100, 120, 120),
                             box(30, 30, 10, 10), box(NAN, 5, 20, 30)}) {
    Histogram hist = regionHistogram(p.colour, region);
    EXPECT_TRUE(hist.data.empty());
    EXPECT_EQ(hist.computeSimilarity(&object), 0.0);
  }
}

TEST(Appearance, RotatedRegionUsesItsShrunkenAxisAlignedBox) {
  Planes p = texturedPlanes();
  const BBox diamond{{40, 5}, {70, 30}, {10, 30}, {40, 55}};
  BBox shrunk = diamond;
  shrunk.convertToAxisAlignBBox(true);
  Histogram rotated = regionHistogram(p.colour, diamond);
  Histogram aligned = regionHistogram(p.colour, shrunk);
  // Equal bins show that the diamond is reduced by the same shrinking conversion, not by its full
  // bounding box.
  EXPECT_EQ(rotated.data, aligned.data);
}

TEST(Appearance, ConfidenceCountsOnlyWhileMostOfTheRegionIsInside) {
  const cv::Size frame(200, 100);
  // x runs from -50 to 50, so 50 of 100 columns are inside and the confidence is dropped; with 61
  // of 100 it passes unchanged. The limit lies between those shares.
  EXPECT_EQ(gatedConfidence(box(-50, 10, 50, 60), frame, 0.8), 0.0);   // ratio 0.5
  EXPECT_EQ(gatedConfidence(box(-39, 10, 61, 60), frame, 0.8), 0.8);   // ratio 0.61
  EXPECT_EQ(gatedConfidence(box(10, 10, 60, 60), frame, 0.3), 0.3);
  EXPECT_EQ(gatedConfidence(box(10, 10, 10, 60), frame, 0.3), 0.0);    // zero area: 0/0
}

TEST(Appearance, ObservationsStayInTheUnitInterval) {
  // NaN fails every ordered comparison, so a clamp could let it through; it has to come out as 0.
  EXPECT_EQ(boundedObservation(NAN), 0.0);
  EXPECT_EQ(boundedObservation(1.2), 1.0);
  EXPECT_EQ(boundedObservation(-0.1), 0.0);
  EXPECT_EQ(boundedObservation(0.42), 0.42);
}

}  // namespace
