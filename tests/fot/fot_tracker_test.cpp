/*
 * Checks the flock of local trackers on a synthetic texture whose motion between frames is known,
 * so that the region's corners and the four confidence values can be compared with expected ones.
 * The fixture initialises the flock on the unshifted frame before each of its tests; a test then
 * tracks an unchanged, shifted or noisy frame and reads the flock's state. setMarkov overwrites
 * the counters inside the structure, so a test can choose which local trackers are predicted to
 * fail without having to provoke failures in the images.
 */
#include "fot/fot_tracker.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "frames.h"
#include "regions.h"

namespace {

void expectCornersNear(const BBox& a, const BBox& b, float tol) {
  const cv::Point2f pa[4] = {a.tl, a.tr, a.bl, a.br}, pb[4] = {b.tl, b.tr, b.bl, b.br};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(pa[i].x, pb[i].x, tol) << "corner " << i;
    EXPECT_NEAR(pa[i].y, pb[i].y, tol) << "corner " << i;
  }
}

// Exact float comparison: it suits a region that was left untouched or two runs that did the same
// arithmetic. An estimated motion needs the tolerance of expectCornersNear.
bool sameCorners(const BBox& a, const BBox& b) {
  return a.tl == b.tl && a.tr == b.tr && a.bl == b.bl && a.br == b.br;
}

// A 100 x 100 region (100 local trackers) on a 160 x 160 textured frame.
class FoTFixture : public testing::Test {
 protected:
  void SetUp() override { fot.initTracker(first, region, p); }
  // Makes local tracker k's Markov counters predict `prediction` next frame.
  void setMarkov(int k, float prediction) {
    // With count1 at 1, the ratio of count11 to count1 is the prediction itself, for example 0.4 /
    // 1 = 0.4.
    LocalTracker& t = fot.structure->trackers[k];
    t.state = 1;
    t.count1 = 1;
    t.count11 = prediction;
  }
  Properties p;
  BBox region = box(30, 30, 100, 100);
  cv::Mat first = toColour(greyTexture({160, 160}));
  FoTTracker fot;
};

TEST_F(FoTFixture, StartsWithFullConfidenceAndAHundredTrackers) {
  EXPECT_EQ(fot.structure->trackers.size(), 100u);
  EXPECT_EQ(fot.objectTemplate.size(), cv::Size(20, 20));
  EXPECT_EQ(fot.objectTemplate.type(), CV_8UC1);
  EXPECT_EQ(fot.confidence, std::vector<double>(4, 1.0));
  EXPECT_EQ(fot.prevGray.type(), CV_8UC1);
}

TEST_F(FoTFixture, StillFrameKeepsTheRegionWithHighConfidence) {
  fot.track(first);
  expectCornersNear(fot.bbox, region, 1e-3f);
  EXPECT_NEAR(fot.confidence[0], 1.0, 1e-3);
  EXPECT_EQ(fot.confidence[1], 1.0);
  EXPECT_EQ(fot.confidence[2], 1.0);
  EXPECT_EQ(fot.confidence[3], 1.0);
}

TEST_F(FoTFixture, BothEstimatorsFollowATranslation) {
  const cv::Point2f motion(3, -2);
  const cv::Mat moved = toColour(greyTexture({160, 160}, motion.x, motion.y));
  for (bool useRansac : {true, false}) {
    FoTTracker tracker;
    tracker.initTracker(first, region, p);
    tracker.useRansac = useRansac;
    cv::Mat frame = moved;
    tracker.track(frame);
    // The motion (3, -2) takes the corner from (30, 30) to (33, 28); the size must not change.
    const BBox expected = box(30 + motion.x, 30 + motion.y, 100, 100);
    SCOPED_TRACE(useRansac ? "ransac" : "median flow");
    expectCornersNear(tracker.bbox, expected, 0.1f);
    EXPECT_GT(tracker.confidence[0], 0.95);
    EXPECT_GT(tracker.confidence[3], 0.5);
  }
}

TEST_F(FoTFixture, WithoutTentativeTrackersTheRegionStays) {
  // A prediction of 0 keeps every local tracker out of the estimate, so the shift of (2, 2) is not
  // followed.
  for (int k = 0; k < 100; ++k) setMarkov(k, 0);
  cv::Mat moved = toColour(greyTexture({160, 160}, 2, 2));
  fot.track(moved);
  EXPECT_TRUE(sameCorners(fot.bbox, region));
  EXPECT_EQ(fot.confidence[1], 0.0);
  EXPECT_EQ(fot.confidence[3], 0.0);
  EXPECT_EQ(fot.confidence[2], 1.0);
}

// Without an estimate every local tracker records an outlier, which its Markov
// counters then predict as 0: the flock stays put, even on frames it could
// follow, until the structure's counters are reset.
TEST_F(FoTFixture, FlockWithoutAnEstimateStaysPutUntilReset) {
  // Set once, before the loop: on the second frame the predictions of 0 come from the outliers
  // recorded on the first.
  for (int k = 0; k < 100; ++k) setMarkov(k, 0);
  for (float shift : {1.f, 2.f}) {
    cv::Mat moved = toColour(greyTexture({160, 160}, shift, 0));
    fot.track(moved);
    EXPECT_TRUE(sameCorners(fot.bbox, region)) << "shift " << shift;
    EXPECT_EQ(fot.confidence[3], 0.0);
  }
  fot.structure->resetPosition(fot.bbox);
  cv::Mat moved = toColour(greyTexture({160, 160}, 3, 0));
  fot.track(moved);
  // The previous frame kept advancing while the region stayed put, so going from shift 2 to shift
  // 3 is a motion of one pixel: 30 + 1 = 31, not 33.
  expectCornersNear(fot.bbox, box(31, 30, 100, 100), 0.1f);
  EXPECT_GT(fot.confidence[3], 0.5);
}

TEST_F(FoTFixture, GoodInlierShareStaysCappedOnceLow) {
  // Still frames: every local tracker is an inlier; 85 of them predict badly.
  struct Frame {
    int goodTrackers;
    double before, after;
  } frames[] = {{15, 0.8, 0.15}, {100, 0.15, 0.2}, {100, 0.2, 0.2}, {100, 1.0, 1.0}};
  // 15 good trackers of 100 are a share of 0.15, which replaces 0.8. From 0.15 a full share of 1.0
  // is cut to 0.2, from 0.2 it stays there, and from 1.0 it passes whole. Each row sets its own
  // starting value, so no row depends on the result of the one before.
  for (const auto& f : frames) {
    for (int k = 0; k < 100; ++k) setMarkov(k, k < f.goodTrackers ? 1.f : 0.4f);
    fot.confidence[1] = f.before;
    fot.track(first);
    EXPECT_NEAR(fot.confidence[1], f.after, 1e-6) << "from " << f.before;
  }
}

TEST_F(FoTFixture, GreyFramesAreTrackedAsTheyAre) {
  cv::Mat grey = greyTexture({160, 160});
  cv::Mat movedGrey = greyTexture({160, 160}, 1.5f, 1);
  cv::Mat movedColour = toColour(movedGrey);
  FoTTracker fromGrey;
  fromGrey.initTracker(grey, region, p);
  fromGrey.track(movedGrey);
  fot.track(movedColour);
  // toColour writes the same value to all three channels and the grey weights add up to 1, so
  // converting back gives the same pixels and the corners can agree exactly.
  EXPECT_TRUE(sameCorners(fromGrey.bbox, fot.bbox));
}

TEST(FoTTracker, FirstChannelWeighsAsRed) {
  cv::Mat blueFirst(40, 40, CV_8UC3, cv::Scalar(255, 0, 0));
  BBox region = box(5, 5, 30, 30);
  Properties p;
  FoTTracker fot;
  fot.initTracker(blueFirst, region, p);
  // Weighed as blue, the value would be about 0.114 * 255 = 29.
  EXPECT_EQ(fot.prevGray.at<uchar>(10, 10), 76);  // 0.299 * 255
}

TEST(FoTTracker, TrackingBeforeInitialisationChangesNothing) {
  FoTTracker fot;
  cv::Mat frame = greyTexture({50, 50});
  fot.track(frame);
  EXPECT_TRUE(fot.bbox.isNull());
  EXPECT_TRUE(fot.confidence.empty());
}

TEST_F(FoTFixture, SamplesDoNotDependOnOtherRandomNumberUsersButOnTheSeed) {
  // Noise makes the RANSAC samples matter for the exact result.
  std::vector<cv::Mat> frames;
  for (int i = 1; i <= 3; ++i) {
    cv::Mat f = greyTexture({160, 160}, 1.3f * i, -0.7f * i);
    cv::Mat noise(f.size(), CV_8U);
    cv::RNG(i).fill(noise, cv::RNG::UNIFORM, 0, 24);
    frames.push_back(toColour(f + noise));
  }
  // Each run builds a new tracker on the same frames, so two results can differ only through
  // random draws. otherDraws uses up std::rand between frames, which must not matter; skippedDraws
  // advances the tracker's own generator and so shifts the samples that follow.
  auto run = [&](bool otherDraws, int skippedDraws, int seed = 1) {
    FoTTracker tracker;
    Properties seeded = p;
    seeded.fusion_seed = seed;
    tracker.initTracker(first, region, seeded);
    for (int i = 0; i < skippedDraws; ++i) tracker.random.next();
    for (cv::Mat& f : frames) {
      if (otherDraws)
        for (int i = 0; i < 100; ++i) std::rand();
      tracker.track(f);
    }
    return tracker.bbox;
  };
  const BBox alone = run(false, 0);
  EXPECT_TRUE(sameCorners(alone, run(true, 0)));
  EXPECT_FALSE(sameCorners(alone, run(false, 1)));  // the samples do matter here
  // Another seed draws other samples, the same ones on every run.
  const BBox seeded = run(false, 0, 2);
  EXPECT_FALSE(sameCorners(alone, seeded));
  EXPECT_TRUE(sameCorners(seeded, run(false, 0, 2)));
}

TEST_F(FoTFixture, ReinitialisationStartsAFreshFlock) {
  cv::Mat moved = toColour(greyTexture({160, 160}, 2, 0));
  fot.track(moved);
  BBox small = box(40, 40, 50, 25);
  fot.initTracker(first, small, p);
  // A 2:1 region does not fit a 10 x 10 grid of square cells; 14 x 7 = 98 comes closest to 100.
  EXPECT_EQ(fot.structure->trackers.size(), 98u);
  EXPECT_TRUE(sameCorners(fot.bbox, small));
  // The earlier flock has tracked a frame, so an entry found here would be left over from it.
  for (const LocalTracker& t : fot.structure->trackers) EXPECT_TRUE(t.history.empty());
}

}  // namespace
