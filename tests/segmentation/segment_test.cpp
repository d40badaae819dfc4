/*
 * Checks the colour histograms, the size helpers, the posterior maps and their regularisation on
 * small synthetic images whose results can be worked out by hand. The colour images are sets of
 * three separate 8-bit planes, built by uniformChannels and recoloured in place by paint, while
 * binOf recomputes the joint bin in which a colour should land. The ObjectScene tests start from
 * the same scene, rebuilt for each test, and differ in the priors they hand to computePosteriors.
 * Stored priors are cloned before a call, since getRegularizedSegmentation overwrites the ones it
 * is given.
 */
#include "segmentation/segment.h"

#include <cmath>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

namespace {

std::vector<cv::Mat> uniformChannels(int rows, int cols, cv::Vec3b colour) {
  std::vector<cv::Mat> channels;
  // Each plane is constructed with its own buffer. Copies of a single Mat would share their
  // pixels, and paint could then no longer give the channels different values.
  for (int c = 0; c < 3; ++c) channels.emplace_back(rows, cols, CV_8U, cv::Scalar(colour[c]));
  return channels;
}

void paint(std::vector<cv::Mat>& channels, const cv::Rect& area, cv::Vec3b colour) {
  // The rectangle's view shares the plane's pixels, so setTo writes through to it. The right and
  // bottom edges are exclusive, and the area must lie inside the plane.
  for (int c = 0; c < 3; ++c) channels[c](area).setTo(colour[c]);
}

// Works out the expected index apart from the class's own lookup: integer division scales each
// channel value to 0..bins - 1, and the channel's multiplier weights it. With 14 bins, {255, 0,
// 128} gives 13, 0 and 7, so the index is 13 * 196 + 0 * 14 + 7 = 2555.
int binOf(const Segment::Histogram& hist, cv::Vec3b colour) {
  int index = 0;
  for (int c = 0; c < 3; ++c) index += hist.multipliers[c] * (colour[c] * hist.bins / 256);
  return index;
}

bool allFinite(const cv::Mat& m) { return cv::checkRange(m); }

// The bins of 14 per channel the detector asks for.
constexpr int detectorBins = 14;
// With one bin per channel it never matches the detectorBins passed beside it.
const Segment::Histogram unmatchedHistogram(3, 1);

TEST(SegmentHistogram, JointBinOfAPixel) {
  Segment::Histogram hist(3, detectorBins);
  EXPECT_EQ(hist.totalBins, 2744);
  EXPECT_EQ(hist.data.size(), 2744u);
  EXPECT_EQ(hist.multipliers, (std::vector<int>{196, 14, 1}));

  std::vector<cv::Mat> pixel = uniformChannels(1, 1, {255, 0, 128});
  hist.extractForegroundHistogram(pixel, cv::Mat(), false, 0, 0, 0, 0);
  // A lone pixel carries the whole weight, so after normalising its bin holds 1, whatever the
  // kernel gives at the centre.
  EXPECT_DOUBLE_EQ(hist.data[2555], 1.0);
  EXPECT_DOUBLE_EQ(hist.backProject(pixel).at<double>(0, 0), 1.0);
  // Earlier content stays and is divided by the new weights' sum, here the
  // centre weight 1 / 1.57.
  hist.extractForegroundHistogram(pixel, cv::Mat(), false, 0, 0, 0, 0);
  // The second pass adds 1 / 1.57 to the 1.0 already there and divides by 1 / 1.57, which gives
  // 1.57 + 1 = 2.57.
  EXPECT_NEAR(hist.data[2555], 1.0 + 1.57, 1e-12);
}

TEST(SegmentHistogram, KernelPeaksAtTheCentreAndStaysPositiveInTheCorners) {
  // A 101 x 101 rectangle: only its centre and its top-left corner differ.
  const cv::Vec3b plain(10, 10, 10), centre(200, 10, 10), corner(10, 200, 10);
  std::vector<cv::Mat> channels = uniformChannels(101, 101, plain);
  paint(channels, cv::Rect(50, 50, 1, 1), centre);
  paint(channels, cv::Rect(0, 0, 1, 1), corner);
  Segment::Histogram hist(3, detectorBins);
  hist.extractForegroundHistogram(channels, cv::Mat(), false, 0, 0, 100, 100);

  // The three colours fall into the separate bins 0, 1960 and 140, so these bins together must
  // hold the whole normalised weight.
  const double total = hist.data[binOf(hist, plain)] + hist.data[binOf(hist, centre)] + hist.data[binOf(hist, corner)];
  EXPECT_NEAR(total, 1.0, 1e-12);
  const double centreWeight = 1 / 1.57;
  const double halfAxis = 50 * 1.4142 + 1;
  // The corner lies 50 pixels from the centre on both axes. With halfAxis = 71.71, (50 / 71.71)^2
  // is 0.486, so the weight is (1 - 0.972) * 0.637, about 0.018: small, but still above zero.
  const double cornerWeight = (1 - 2 * std::pow(50 / halfAxis, 2)) * 0.6369426751592356;
  EXPECT_NEAR(cornerWeight, 0.018, 0.001);
  // Each of the two bins holds a single pixel and was divided by the same sum, so their ratio is
  // that of the raw kernel weights.
  EXPECT_NEAR(hist.data[binOf(hist, corner)] / hist.data[binOf(hist, centre)], cornerWeight / centreWeight, 1e-9);
}

TEST(SegmentHistogram, BackgroundCountsTheRingAndStopsAtTheImageEdge) {
  const cv::Vec3b ring(0, 0, 255), object(255, 0, 0);
  std::vector<cv::Mat> channels = uniformChannels(6, 8, ring);
  paint(channels, cv::Rect(2, 2, 6, 4), object);  // x 2..7, y 2..5
  Segment::Histogram hist(3, detectorBins);
  // The background rectangle reaches one past the last column and row.
  hist.extractBackGroundHistogram(channels, 2, 2, 7, 5, 0, 0, 8, 6);
  // The object fills 24 of the 48 pixels and the inner rectangle exactly, corners included. The
  // other 24 share one colour, so their bin gets everything; counting a pixel of the inner
  // rectangle would put weight into the object's bin.
  EXPECT_DOUBLE_EQ(hist.data[binOf(hist, ring)], 1.0);
  EXPECT_DOUBLE_EQ(hist.data[binOf(hist, object)], 0.0);
}

// Above 1000 pixels both sides are multiplied by s and truncated: for 100 x 50, s = 0.447 gives
// 44.7 and 22.4, hence 44 x 22. For 4000 x 1, s = 0.5 would truncate the height to 0, so it is
// held at 1.
TEST(SegmentSizes, WorkingSizeAndKernelRadius) {
  struct SizeCase {
    int w, h, workingW, workingH;
  } sizes[] = {
      {100, 50, 44, 22},  // s = sqrt(1000 / 5000)
      {40, 25, 40, 25},   // 1000 pixels are not scaled
      {10, 7, 10, 7},
      {4000, 1, 2000, 1},  // never scaled to no row at all
  };
  for (const SizeCase& c : sizes) {
    EXPECT_EQ(Segment::workingSize(c.w, c.h), cv::Size(c.workingW, c.workingH)) << c.w << " x " << c.h;
  }
  // The radius steps from 1 to 2 between 24 and 25 columns and does not drop below 1, even for a
  // single column.
  const std::pair<int, int> radii[] = {{44, 3}, {25, 2}, {24, 1}, {3, 1}, {1, 1}};
  for (const auto& [cols, radius] : radii) EXPECT_EQ(Segment::regularizationRadius(cols), radius) << cols;
}

// A red object on a green background, inside a rectangle with a margin.
struct ObjectScene : ::testing::Test {
  // The object covers x 70..129 and y 40..79. The rectangle passed in segment() spans x 50..149
  // and y 30..79, so the margin is 20 columns on either side and 10 rows above, with none below.
  ObjectScene() : channels(uniformChannels(120, 200, {0, 160, 0})) {
    paint(channels, cv::Rect(70, 40, 60, 40), {0, 0, 200});
  }
  // Passing a Mat by value copies its header but not its pixels, so whatever the callee writes
  // into a prior shows up in the caller's matrix.
  std::pair<cv::Mat, cv::Mat> segment(cv::Mat fgPrior = cv::Mat(), cv::Mat bgPrior = cv::Mat()) {
    return Segment::computePosteriors(channels, 50, 30, 150, 80, cv::Mat(), fgPrior, bgPrior, unmatchedHistogram,
                                      detectorBins);
  }
  std::vector<cv::Mat> channels;
};

TEST_F(ObjectScene, ObjectPixelsAreForegroundAndMarginPixelsBackground) {
  const auto [fg, bg] = segment();
  ASSERT_EQ(fg.size(), cv::Size(100, 50));
  ASSERT_EQ(bg.size(), cv::Size(100, 50));
  EXPECT_EQ(fg.type(), CV_64F);
  // Indices are row first and relative to the rectangle: (25, 50) is the image pixel x 100, y 55.
  EXPECT_GT(fg.at<double>(25, 50), bg.at<double>(25, 50));  // object centre
  EXPECT_LT(fg.at<double>(2, 2), bg.at<double>(2, 2));      // margin corner
  EXPECT_LT(fg.at<double>(25, 5), bg.at<double>(25, 5));    // left margin
  // Each pixel's two values share the regularisation kernel's weight of 2
  // (up to the resizing's float coefficients).
  EXPECT_LT(cv::norm(fg + bg - 2.0, cv::NORM_INF), 1e-6);
}

TEST_F(ObjectScene, EmptyPriorsMeanOneHalfEverywhere) {
  const cv::Mat half(120, 200, CV_64F, cv::Scalar(0.5));
  const auto [fg, bg] = segment();
  // Two clones are needed because passing the same matrix twice would make both priors share one
  // buffer.
  const auto [fgHalf, bgHalf] = segment(half.clone(), half.clone());
  EXPECT_EQ(cv::norm(fg, fgHalf, cv::NORM_INF), 0.0);
  EXPECT_EQ(cv::norm(bg, bgHalf, cv::NORM_INF), 0.0);
}

TEST_F(ObjectScene, PriorsOfTheRectangleActAsTheImagesPriorsThere) {
  // Image-sized priors that differ from pixel to pixel, and their rectangle alone.
  cv::Mat fgPrior(120, 200, CV_64F);
  cv::randu(fgPrior, 0.0, 1.0);
  const cv::Mat bgPrior = 1.0 - fgPrior;
  const cv::Rect rectangle(50, 30, 100, 50);
  const auto [fg, bg] = segment(fgPrior.clone(), bgPrior.clone());
  // These priors are 100 x 50, the size of the rectangle, so they are taken as they are instead of
  // being cut out of an image-sized matrix. The results must agree exactly.
  const auto [fgOwn, bgOwn] = segment(fgPrior(rectangle).clone(), bgPrior(rectangle).clone());
  EXPECT_EQ(cv::norm(fg, fgOwn, cv::NORM_INF), 0.0);
  EXPECT_EQ(cv::norm(bg, bgOwn, cv::NORM_INF), 0.0);
  // Of neither size: undecided.
  const auto [fgHalf, bgHalf] = segment();
  // 99 x 50 is neither the image's 200 x 120 nor the rectangle's 100 x 50, so the result must
  // equal the one for empty priors.
  const cv::Rect narrower(0, 0, 99, 50);
  const auto [fgOther, bgOther] = segment(fgPrior(narrower).clone(), bgPrior(narrower).clone());
  EXPECT_EQ(cv::norm(fgHalf, fgOther, cv::NORM_INF), 0.0);
  EXPECT_EQ(cv::norm(bgHalf, bgOther, cv::NORM_INF), 0.0);
}

TEST_F(ObjectScene, ColourSeenByNeitherHistogramLeavesNoNotANumber) {
  // A zero object prior makes every object colour 0 in both likelihoods.
  const auto [fg, bg] = segment(cv::Mat::zeros(120, 200, CV_64F), cv::Mat::ones(120, 200, CV_64F));
  ASSERT_TRUE(allFinite(fg));
  ASSERT_TRUE(allFinite(bg));
  EXPECT_LT(cv::norm(fg + bg - 2.0, cv::NORM_INF), 1e-6);
  // The object's centre now goes to the background, the reverse of the result without priors.
  EXPECT_LT(fg.at<double>(25, 50), bg.at<double>(25, 50));
}

TEST(SegmentRegularization, OverwritesThePriorsWithNormalisedOnes) {
  cv::Mat fgPosterior(10, 12, CV_64F, cv::Scalar(0.2));
  // Assigning to the view fills columns 3..7 and rows 3..6 of the parent matrix, so (5, 5) below
  // lies inside the patch and (0, 0) outside.
  fgPosterior(cv::Rect(3, 3, 5, 4)) = 0.9;
  cv::Mat bgPosterior = 1.0 - fgPosterior;
  cv::Mat fgPrior(10, 12, CV_64F, cv::Scalar(0.5));
  cv::Mat bgPrior = fgPrior.clone();
  const auto [f, g] = Segment::getRegularizedSegmentation(fgPosterior, bgPosterior, fgPrior, bgPrior);
  EXPECT_GT(f.at<double>(5, 5), g.at<double>(5, 5));
  EXPECT_LT(f.at<double>(0, 0), g.at<double>(0, 0));
  // Both priors went in as 0.5 everywhere, so a difference proves that the call wrote into the
  // caller's matrices.
  EXPECT_GT(cv::norm(fgPrior - 0.5, cv::NORM_INF), 0.01);
  EXPECT_LT(cv::norm(fgPrior + bgPrior - 1.0, cv::NORM_INF), 1e-12);
}

// Corners are clamped to 0..63 and 0..47 and the size is their difference, so a rectangle beyond
// every edge gives 63 x 47, not 64 x 48. With x from -30 to -20 both sides clamp to 0 and the
// width is 0. Empty and reversed rectangles are valid input that yields empty maps.
TEST(SegmentRectangle, ClampedIntoTheImage) {
  struct RectangleCase {
    const char* name;
    int x1, y1, x2, y2;
    cv::Size expected;
  } cases[] = {
      {"beyond every edge", -10, -5, 300, 200, {63, 47}},
      {"touching the bottom-right corner", 40, 30, 63, 47, {23, 17}},
      {"one row", 5, 5, 60, 6, {55, 1}},
      {"zero width", 10, 5, 10, 30, {0, 25}},
      {"left of the image", -30, 5, -20, 30, {0, 25}},
      {"reversed", 30, 30, 10, 10, {0, 0}},
  };
  std::vector<cv::Mat> channels = uniformChannels(48, 64, {30, 60, 90});
  paint(channels, cv::Rect(20, 15, 20, 15), {200, 60, 90});
  for (const RectangleCase& c : cases) {
    const auto [fg, bg] = Segment::computePosteriors(channels, c.x1, c.y1, c.x2, c.y2, cv::Mat(), cv::Mat(),
                                                     cv::Mat(), unmatchedHistogram, detectorBins);
    EXPECT_EQ(fg.cols, c.expected.width) << c.name;
    EXPECT_EQ(fg.rows, c.expected.height) << c.name;
    EXPECT_EQ(bg.size(), fg.size()) << c.name;
    EXPECT_TRUE(allFinite(fg) && allFinite(bg)) << c.name;
  }
}

// EXPECT_DEATH runs the call in a child process and matches the pattern against its standard
// error, so the test program itself survives. The parentheses are escaped because the pattern is a
// regular expression. GoogleTest runs suites whose names end in DeathTest before the others.
TEST(SegmentDeathTest, NoChannelsStopTheProgram) {
  std::vector<cv::Mat> none;
  EXPECT_DEATH(Segment::computePosteriors(none, 0, 0, 10, 10, cv::Mat(), cv::Mat(), cv::Mat(), unmatchedHistogram,
                                          detectorBins),
               "src/segmentation/segment.*imgChannels.size\\(\\) > 0");
}

}  // namespace
