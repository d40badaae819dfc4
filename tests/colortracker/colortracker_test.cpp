/*
 * Drives a ColorTracker over small synthetic frames of flat colours, where window, scale,
 * histogram shares and confidence can be worked out by hand. init() must come first: it takes the
 * frame in and learns fgModel and bgModel, which the later calls work from. track() then moves
 * currentRegion and sets confidence, while setTrackerPosition() moves the region and relearns the
 * models it is asked to. The tests read these fields directly and build expected histograms with
 * the tracker's own extract methods, often on a copy.
 */
#include "colortracker/colortracker.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "regions.h"

namespace {

// The three colours must not share a bin, or object and background could not be told apart. With
// bins 16 wide they fall in (1, 2, 13), (12, 10, 1) and (5, 12, 5).
const cv::Vec3b kObject(20, 40, 220), kBackground(200, 160, 30), kOther(90, 200, 90);

cv::Mat plainFrame(int size, cv::Vec3b colour = kBackground) {
  return cv::Mat(size, size, CV_8UC3, cv::Scalar(colour[0], colour[1], colour[2]));
}

// Paints the inclusive rectangle (x1, y1)-(x2, y2).
void paint(cv::Mat& frame, int x1, int y1, int x2, int y2, cv::Vec3b colour) {
  // cv::Rect leaves out its right and bottom edges, hence the + 1: 20 to 40 is 21 pixels. The
  // rectangle must lie inside the frame, or OpenCV throws.
  frame(cv::Rect(x1, y1, x2 - x1 + 1, y2 - y1 + 1)).setTo(cv::Scalar(colour[0], colour[1], colour[2]));
}

// A 60 x 60 background frame with the object square (20, 20)-(40, 40).
cv::Mat squareFrame() {
  cv::Mat frame = plainFrame(60);
  paint(frame, 20, 20, 40, 40, kObject);
  return frame;
}

ColorTracker startedOn(cv::Mat& frame, BBox region) {
  ColorTracker t;
  t.init(frame, region);
  return t;
}

double valueOf(Histogram& h, cv::Vec3b c) { return h.getValue(c[0], c[1], c[2]); }

// Looks at the four corners, since one NaN or infinity among them is enough to spoil the region.
bool finite(const BBox& b) {
  for (const cv::Point2f& p : {b.tl, b.tr, b.bl, b.br})
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

// A pixel's weight falls with its squared distance from the centre, and the weights are normalised
// to a sum of 1. With one bin for each pixel, the weights can be read back one by one.
TEST(ColorTrackerHistograms, ForegroundWeightsFollowTheEllipticKernel) {
  // A 3x3 frame whose every pixel has a colour of its own bin.
  cv::Mat frame(3, 3, CV_8UC3);
  // The first channel runs 0, 16, ... 128, which gives the bins 0 to 8.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) frame.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(16 * (3 * y + x)), 0, 0);
  ColorTracker t = startedOn(frame, rect(0, 0, 2, 2));

  Histogram& h = t.fgModel;
  const double centre = valueOf(h, frame.at<cv::Vec3b>(1, 1));
  const double k = 1.0 / 2.4142;  // half width 1
  // Dividing by the centre's share cancels the normalisation. An edge pixel is one half width away
  // on one axis, a corner on both: about 0.828 and 0.657.
  EXPECT_NEAR(valueOf(h, frame.at<cv::Vec3b>(0, 1)) / centre, 1 - k * k, 1e-12);
  EXPECT_NEAR(valueOf(h, frame.at<cv::Vec3b>(2, 2)) / centre, 1 - 2 * k * k, 1e-12);
  // One centre, four edges and four corners weigh about 6.94 together, so the centre's share is
  // near 0.144.
  EXPECT_NEAR(centre * (1 + 4 * (1 - k * k) + 4 * (1 - 2 * k * k)), 1.0, 1e-12);
}

TEST(ColorTrackerHistograms, RectangleWithoutAreaLeavesTheHistogramAlone) {
  cv::Mat frame = plainFrame(20);
  ColorTracker t = startedOn(frame, rect(5, 5, 15, 15));
  const int degenerate[][4] = {{5, 5, 5, 15}, {5, 5, 15, 5}, {7, 7, 7, 7}, {15, 5, 5, 15}};
  // Each call starts from a copy of the learnt model, so clearing or adding to it would show. The
  // last rectangle is inverted in x.
  for (const auto& r : degenerate) {
    Histogram h = t.fgModel;
    t.extractForegroundHistogram(r[0], r[1], r[2], r[3], h);
    EXPECT_EQ(h.data, t.fgModel.data) << r[0] << "," << r[1] << "," << r[2] << "," << r[3];
  }
}

TEST(ColorTrackerHistograms, BackgroundIsTheRingOfTwiceTheSizeClippedToTheFrame) {
  struct Case {
    const char* name;
    int x1, y1, x2, y2;  // object rectangle
    int rx1, ry1, rx2, ry2;  // its outer rectangle, inclusive
  };
  // The ring reaches 4 pixels past the object on each side: 10 to 19 becomes 6 to 23. At the
  // corner, -4 is cut to 0 and 9 becomes 13.
  const Case cases[] = {
      {"inside", 10, 10, 19, 19, 6, 6, 23, 23},
      {"at the corner", 0, 0, 9, 9, 0, 0, 13, 13},
  };
  for (const Case& c : cases) {
    cv::Mat frame = plainFrame(40, kOther);
    // The outer rectangle goes first and the object over it, which leaves the ring as the one
    // place with the background colour. A pixel taken from the object or from beyond the ring
    // would bring the share below 1.
    paint(frame, c.rx1, c.ry1, c.rx2, c.ry2, kBackground);
    paint(frame, c.x1, c.y1, c.x2, c.y2, kObject);
    // Started on the whole frame just to load it; the ring goes into a histogram of its own.
    ColorTracker t = startedOn(frame, rect(0, 0, 39, 39));
    Histogram ring(16, 256);
    t.extractBackgroundHistogram(c.x1, c.y1, c.x2, c.y2, ring);
    EXPECT_DOUBLE_EQ(valueOf(ring, kBackground), 1.0) << c.name;
  }
}

// A plain object on a plain background, with two small object-coloured patches
// in the background ring placed symmetrically outside the mean-shift window.
class StillTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = squareFrame();
    // The window around (30, 30) reaches 15 pixels, from 15 to 45, and the ring reaches from 10 to
    // 50. Columns 11 to 13 and 47 to 49 thus put the object's colour into bgModel without pulling
    // on the mean shift.
    paint(frame, 11, 28, 13, 32, kObject);
    paint(frame, 47, 28, 49, 32, kObject);
    BBox region = rect(20, 20, 40, 40);
    tracker.init(frame, region);
  }

  cv::Mat frame;
  ColorTracker tracker;
};

TEST_F(StillTarget, FirstIterationConvergesAndKeepsTheRegion) {
  // Starting values that the call must overwrite, as neither is an expected result.
  double scale = 0;
  int iterations = -1;
  EXPECT_EQ(tracker.histMeanShiftIsotropicScale(20, 20, 40, 40, &scale, &iterations), cv::Point(30, 30));
  EXPECT_EQ(iterations, 0);
  EXPECT_EQ(scale, 1.0);

  // Read before track(), so the expected confidence rests on the background learnt in SetUp().
  const double backgroundShare = valueOf(tracker.bgModel, kObject);
  ASSERT_GT(backgroundShare, 0.0);
  tracker.track(frame, 20, 20, 40, 40);
  EXPECT_EQ(tracker.currentRegion.tl, cv::Point2f(20, 20));
  EXPECT_EQ(tracker.currentRegion.br, cv::Point2f(40, 40));
  // The region holds nothing but the object's colour, so it matches fgModel fully and bgModel by
  // sqrt(1 * share). The confidence is what the background match leaves over.
  EXPECT_NEAR(tracker.confidence, 1 - std::sqrt(backgroundShare), 1e-12);
}

TEST_F(StillTarget, ModelMissingFromTheFrameRunsAllIterationsAndCostsConfidence) {
  std::vector<int> c1{kOther[0]}, c2{kOther[1]}, c3{kOther[2]};
  std::vector<double> none;
  // Without clear(), the old content would count as one unit beside the new sample and the
  // object's colour would keep a share of 0.5.
  tracker.fgModel.clear();
  tracker.fgModel.insertValues(c1, c2, c3, none);

  double scale = 0;
  int iterations = -1;
  EXPECT_EQ(tracker.histMeanShiftIsotropicScale(20, 20, 40, 40, &scale, &iterations), cv::Point(30, 30));
  // No pixel has weight, so the search never converges and stops at its limit of 15 with centre
  // and scale unchanged.
  EXPECT_EQ(iterations, 15);
  EXPECT_EQ(scale, 1.0);

  const double backgroundShare = valueOf(tracker.bgModel, kObject);
  tracker.track(frame, 20, 20, 40, 40);
  EXPECT_EQ(tracker.currentRegion.tl, cv::Point2f(20, 20));
  EXPECT_EQ(tracker.currentRegion.br, cv::Point2f(40, 40));
  // The match with fgModel is 0, yet the confidence is a fifth of the still target's, not 0.
  EXPECT_NEAR(tracker.confidence, (1 - std::sqrt(backgroundShare)) * 0.2, 1e-12);
}

TEST_F(StillTarget, RepositioningRelearnsWhatItIsAskedTo) {
  const Histogram oldForeground = tracker.fgModel;
  BBox moved = rect(5, 5, 25, 35);
  // A copy that learns from the same frame, so the expected histograms can be compared exactly.
  ColorTracker reference = tracker;
  Histogram newForeground(16, 256), newBackground(16, 256);
  reference.extractForegroundHistogram(5, 5, 25, 35, newForeground);
  reference.extractBackgroundHistogram(5, 5, 25, 35, newBackground);

  ColorTracker backgroundOnly = tracker;
  // The flags ask for the background first, then the foreground. The nominal size belongs to the
  // foreground: it stays 20 x 20 here and becomes 20 x 30 once the foreground is relearnt.
  backgroundOnly.setTrackerPosition(moved, true, false, 0.9);
  EXPECT_EQ(backgroundOnly.currentRegion.tl, moved.tl);
  EXPECT_EQ(backgroundOnly.currentRegion.br, moved.br);
  EXPECT_EQ(backgroundOnly.fgModel.data, oldForeground.data);
  EXPECT_EQ(backgroundOnly.bgModel.data, newBackground.data);
  EXPECT_EQ(backgroundOnly.nominalWidth, 20);
  EXPECT_EQ(backgroundOnly.nominalHeight, 20);

  ColorTracker both = tracker;
  both.setTrackerPosition(moved, true, true, 0.9);
  Histogram blended = oldForeground;
  // The rate is the share of the new histogram: 0.1 of the old plus 0.9 of the new.
  blended.addExpHist(0.9, newForeground);
  EXPECT_EQ(both.fgModel.data, blended.data);
  EXPECT_EQ(both.bgModel.data, newBackground.data);
  EXPECT_EQ(both.nominalWidth, 20);
  EXPECT_EQ(both.nominalHeight, 30);
}

TEST(ColorTracker, RotatedInitialRegionIsLearntOverItsShrunkBox) {
  cv::Mat frame = squareFrame();
  BBox diamond{{30, 15}, {45, 30}, {15, 30}, {30, 45}};
  BBox expected = diamond;
  expected.convertToAxisAlignBBox(true);
  // The plain bounding box runs from 15 to 45, which is 30 wide. Were the shrunk box no narrower,
  // the test could not tell which of the two was learnt.
  ASSERT_LT(expected.br.x - expected.tl.x, 30.0f);

  ColorTracker t;
  t.init(frame, diamond);
  EXPECT_EQ(t.currentRegion.tl, expected.tl);
  EXPECT_EQ(t.currentRegion.br, expected.br);
  ColorTracker reference = t;
  Histogram h(16, 256);
  // Corners are cut to whole pixels before learning, and the nominal width is the difference of
  // the cut values.
  reference.extractForegroundHistogram(int(expected.tl.x), int(expected.tl.y), int(expected.br.x),
                                       int(expected.br.y), h);
  EXPECT_EQ(t.fgModel.data, h.data);
  EXPECT_EQ(t.nominalWidth, int(expected.br.x) - int(expected.tl.x));
}

TEST(ColorTracker, GrowthConfirmedOnThePreviousFrameIsFollowed) {
  // The object grows towards the bottom-right between the two frames. Run
  // backwards on the first frame, the mean shift finds no growth, so forward
  // and backward scales cancel; on the second frame it would find more growth
  // and pull the size towards the nominal one instead.
  cv::Mat first = plainFrame(100), second = plainFrame(100);
  paint(first, 40, 40, 60, 60, kObject);
  paint(second, 40, 40, 62, 62, kObject);
  const BBox start = rect(40, 40, 60, 60);

  // The probe takes in the second frame without tracking, to measure the forward scale alone.
  ColorTracker probe = startedOn(first, start);
  probe.preprocessImage(second);
  double forward = 0;
  probe.histMeanShiftIsotropicScale(40, 40, 60, 60, &forward, nullptr);
  // A scale within about 5 % of 1 would not tell growth that is followed from growth that is
  // ignored.
  ASSERT_GT(std::fabs(std::log(forward)), 0.05);

  ColorTracker t = startedOn(first, start);
  t.track(second, 40, 40, 60, 60);
  // The size goes 30 % of the way to the scale found: a forward scale of 1.1 would give 20 * 1.03
  // = 20.6.
  EXPECT_NEAR(t.currentRegion.br.x - t.currentRegion.tl.x, 20 * (0.7 + 0.3 * forward), 1e-4);
  // After the backward run on the first frame, the second is the one kept
  // and read.
  EXPECT_EQ(cv::norm(t.frame, second, cv::NORM_INF), 0.0);
  EXPECT_EQ(t.pixels.data, t.frame.data);
  // The frame kept is a copy: the caller may fill its buffer anew.
  EXPECT_NE(t.frame.data, second.data);
}

TEST(ColorTracker, EmptyFirstWindowWidensTheSearch) {
  cv::Mat frame = plainFrame(80);
  paint(frame, 40, 40, 49, 49, kObject);
  ColorTracker t = startedOn(frame, rect(40, 40, 49, 49));
  // The first window (half size plus 5) around (24.5, 44.5) ends at column 34.
  t.track(frame, 20, 40, 29, 49);
  const cv::Point2f centre = (t.currentRegion.tl + t.currentRegion.br) * 0.5f;
  // The object covers 40 to 49, so its centre is 44.5 on both axes.
  EXPECT_NEAR(centre.x, 44.5, 1.5);
  EXPECT_NEAR(centre.y, 44.5, 1.5);
}

// A two-coloured object on a mottled background, moving and growing.
cv::Mat movingObjectFrame(int index, cv::Rect* object) {
  cv::Mat frame(120, 160, CV_8UC3);
  // The fixed seed gives the same background for each index, so the object alone changes.
  // First-channel values start at 120, bin 7, while the object's colours lie in bins 1 and 5.
  cv::RNG rng(7);
  rng.fill(frame, cv::RNG::UNIFORM, cv::Scalar(120, 100, 0), cv::Scalar(256, 220, 90));
  // The object grows by one pixel and its corner moves by (3, 2) for each index. At index 10 it
  // ends before (104, 84), still inside the frame.
  const int size = 24 + index;
  *object = cv::Rect(40 + 3 * index, 30 + 2 * index, size, size);
  frame(*object).setTo(cv::Scalar(kObject[0], kObject[1], kObject[2]));
  frame(cv::Rect(object->x, object->y, size, size / 3)).setTo(cv::Scalar(kOther[0], kOther[1], kOther[2]));
  return frame;
}

TEST(ColorTracker, FollowsAMovingGrowingObject) {
  cv::Rect object;
  cv::Mat first = movingObjectFrame(0, &object);
  ColorTracker t = startedOn(first, rect(object.x, object.y, object.br().x - 1, object.br().y - 1));
  const float firstWidth = t.currentRegion.br.x - t.currentRegion.tl.x;
  for (int i = 1; i <= 10; ++i) {
    cv::Mat frame = movingObjectFrame(i, &object);
    // Each search starts from the region found on the frame before, so errors can add up as they
    // do in real use.
    BBox& r = t.currentRegion;
    t.track(frame, r.tl.x, r.tl.y, r.br.x, r.br.y);
  }
  BBox truth = rect(object.x, object.y, object.br().x - 1, object.br().y - 1);
  // The size follows with a lag, so the overlap stays short of 1.
  EXPECT_GT(t.currentRegion.overlapGeneral(truth), 0.5);
  EXPECT_GT(t.currentRegion.br.x - t.currentRegion.tl.x, firstWidth);
  EXPECT_GT(t.confidence, 0.1);
}

TEST(ColorTracker, DegenerateRegionsGiveDefinedResults) {
  struct Case {
    const char* name;
    double x1, y1, x2, y2;
  };
  const Case cases[] = {
      {"zero width", 30, 20, 30, 40},
      {"zero height", 20, 30, 40, 30},
      {"a point", 30, 30, 30, 30},
      {"left of the frame", -50, 20, -30, 40},
      {"beyond the bottom-right corner", 200, 200, 220, 220},
      {"across the edge", 50, 50, 70, 70},
      {"inverted", 40, 40, 20, 20},
      {"huge", -1e7, -1e7, 1e7, 1e7},
  };
  cv::Mat frame = squareFrame();
  for (const Case& c : cases) {
    // A new tracker for each case keeps one bad region from affecting the next.
    ColorTracker t = startedOn(frame, rect(20, 20, 40, 40));
    t.track(frame, c.x1, c.y1, c.x2, c.y2);
    EXPECT_TRUE(finite(t.currentRegion)) << c.name;
    // Comparisons with NaN are false, so the two bounds reject a NaN confidence too.
    EXPECT_GE(t.confidence, 0.0) << c.name;
    EXPECT_LE(t.confidence, 1.0) << c.name;
    // The result is fed back in, as a bad region would do its harm on the next frame.
    BBox& r = t.currentRegion;
    t.track(frame, r.tl.x, r.tl.y, r.br.x, r.br.y);
    EXPECT_TRUE(finite(t.currentRegion)) << c.name << " (second frame)";
  }
}

// The region starts 4 pixels too low, centred on y = 34, and must move to 30. Scaling a width of 0
// leaves exactly 0, while the height stays near 20.
TEST(ColorTracker, ZeroWidthRegionMovesWithoutGainingWidth) {
  cv::Mat frame = squareFrame();
  ColorTracker t = startedOn(frame, rect(20, 20, 40, 40));
  t.track(frame, 30, 24, 30, 44);
  const BBox& r = t.currentRegion;
  EXPECT_EQ(r.br.x - r.tl.x, 0.0f);
  EXPECT_NEAR((r.tl.y + r.br.y) / 2, 30, 1.5);
  EXPECT_NEAR(r.br.y - r.tl.y, 20, 1e-4);
  EXPECT_GE(r.tl.x, 20);
  EXPECT_LE(r.tl.x, 40);
}

// The region starts at 200 in a frame of 60, so nothing can be matched, and learning from it would
// spoil both models.
TEST(ColorTracker, RegionWithNoPixelInTheFrameHasNoConfidenceAndTeachesNothing) {
  cv::Mat frame = squareFrame();
  ColorTracker t = startedOn(frame, rect(20, 20, 40, 40));
  const Histogram foreground = t.fgModel, background = t.bgModel;
  t.track(frame, 200, 200, 220, 220);
  EXPECT_EQ(t.confidence, 0.0);
  EXPECT_EQ(t.fgModel.data, foreground.data);
  EXPECT_EQ(t.bgModel.data, background.data);
}

TEST(ColorTracker, ModelNeverLearntIsTakenFromTheFirstRepositioning) {
  cv::Mat frame = squareFrame();
  ColorTracker t = startedOn(frame, rect(30, 20, 30.5f, 40));  // no whole column
  // Both 30 and 30.5 are cut to 30, a rectangle without area, so no bins are made.
  ASSERT_TRUE(t.fgModel.data.empty());

  BBox region = rect(20, 20, 40, 40);
  t.setTrackerPosition(region, true, true, 0.1);
  // There is nothing to blend with, so the new histogram is taken whole: the share is 1, not the
  // rate of 0.1.
  EXPECT_DOUBLE_EQ(valueOf(t.fgModel, kObject), 1.0);
  t.track(frame, 24, 24, 44, 44);
  EXPECT_NEAR(t.currentRegion.tl.x, 20, 1.5);
  EXPECT_NEAR(t.currentRegion.tl.y, 20, 1.5);
}

TEST(ColorTracker, FramesOfAnotherSizeOrTypeLeaveTheFrame) {
  cv::Mat frame = squareFrame();
  ColorTracker t = startedOn(frame, rect(20, 20, 40, 40));
  // A clone, because a plain cv::Mat copy shares its pixels and would change along with the
  // tracker's frame.
  const cv::Mat before = t.frame.clone();
  cv::Mat bigger = plainFrame(80, kOther), grey(60, 60, CV_8UC1, cv::Scalar(7));
  for (cv::Mat* other : {&bigger, &grey}) {
    t.preprocessImage(*other);
    EXPECT_EQ(cv::norm(t.frame, before, cv::NORM_INF), 0.0);
    // Tracking goes on with the frame kept before and must still give a usable region.
    t.track(*other, 20, 20, 40, 40);
    EXPECT_TRUE(finite(t.currentRegion));
  }
}

}  // namespace
