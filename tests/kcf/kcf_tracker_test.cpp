/*
 * Runs KCF_Tracker on synthetic textures moved by known whole pixels and reads its public fields
 * to check position, window size, score and learnt model. A test normally calls init, then track
 * or one of the two re-positioning calls; the transforms, the window cutting and the working area
 * are also tested directly, without init. The fixture KcfTracker supplies a frame and a tracker
 * still to be initialised, and KcfPosition extends it with a tracker that has already learnt a
 * region. Centres can be compared exactly because the motion there is a whole number of 4-pixel
 * cells.
 */
#include "kcf/kcf.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "frames.h"
#include "regions.h"

namespace {

// Whole-pixel motion, so that the expected peaks are exact.
cv::Mat translated(const cv::Mat& frame, int dx, int dy) {
  // The offsets arrive as int and nearest sampling copies pixel values, so no blending alters the
  // texture.
  return shifted(frame, float(dx), float(dy), cv::INTER_NEAREST);
}

void expectBox(const BBox& actual, const BBox& expected) {
  EXPECT_EQ(actual.tl, expected.tl);
  EXPECT_EQ(actual.tr, expected.tr);
  EXPECT_EQ(actual.bl, expected.bl);
  EXPECT_EQ(actual.br, expected.br);
}

// The region is passed by value, so the caller's box stays as it was whatever init does to its
// argument.
std::string initLog(KCF_Tracker& kcf, cv::Mat& frame, BBox region) {
  testing::internal::CaptureStdout();
  kcf.init(frame, region);
  return testing::internal::GetCapturedStdout();
}

// The largest magnitude of a's values and the largest of their differences
// from b's.
struct SpectrumDifference {
  float largest = 0;
  float difference = 0;
};
// b needs at least as many elements as a, which callers assert first. The difference is absolute,
// so callers scale their limit by `largest`; empty input gives zeros.
SpectrumDifference spectrumDifference(const std::vector<std::complex<float>>& a,
                                      const std::vector<std::complex<float>>& b) {
  SpectrumDifference d;
  for (size_t j = 0; j < a.size(); ++j) {
    d.largest = std::max(d.largest, std::abs(a[j]));
    d.difference = std::max(d.difference, std::abs(a[j] - b[j]));
  }
  return d;
}

// Exact equality of the learnt spectra and filter only: position, size and score may differ
// between trackers that count as the same here.
bool sameModel(const KCF_Tracker& a, const KCF_Tracker& b) {
  return a.p_model_spectra.p_data == b.p_model_spectra.p_data &&
         a.p_model_alpha.p_data == b.p_model_alpha.p_data;
}

// GoogleTest builds a new fixture for every test, so a test may change the tracker's flags and
// state without affecting the next.
class KcfTracker : public testing::Test {
 protected:
  cv::Mat frame = blurredTexture(cv::Size(320, 240), CV_8UC3);
  KCF_Tracker kcf;
};

// A region larger than the frame is learnt as the frame-sized part of it:
// its window is that of a region the frame's size, whatever the region's,
// and the box keeps the region's size.
TEST_F(KcfTracker, RegionLargerThanTheFrameIsLearntAtTheFramesSize) {
  for (const float scale : {1.0f, 4.0f, 40.0f}) {
    KCF_Tracker tracker;
    const float w = 320 * scale, h = 240 * scale;
    initLog(tracker, frame, box(160 - w / 2, 120 - h / 2, w, h));
    EXPECT_TRUE(tracker.p_half_scale);
    // The region is cut to 320 x 240, halved to 160 x 120, and the window is 2.5 times that: 400 x
    // 300.
    EXPECT_EQ(tracker.p_window_dims, cv::Size(400, 300)) << scale;
    cv::Mat next = translated(frame, 2, 0);
    tracker.track(next);
    EXPECT_TRUE(std::isfinite(tracker.p_peak_score)) << scale;
    const BBox b = tracker.getBBox();
    // getBBox answers in frame pixels, so the size comes back undivided although the tracker works
    // at half scale.
    EXPECT_FLOAT_EQ(b.tr.x - b.tl.x, w) << scale;
    EXPECT_FLOAT_EQ(b.bl.y - b.tl.y, h) << scale;
  }
}

// With fast transform sizes the window takes the fewest cells at or above
// the padded region's whose count has no prime factor above 5.
TEST_F(KcfTracker, FastTransformSizesWidenTheWindowToSmoothCellCounts) {
  // The flag goes in before init, because the window size is already settled when init returns.
  kcf.p_fast_transform_sizes = true;
  initLog(kcf, frame, box(100, 100, 69, 84));
  // 172 x 210 pixels are 43 x 52 cells: 45 = 3 * 3 * 5 and 54 = 2 * 3 * 3 * 3.
  EXPECT_EQ(kcf.p_window_dims, cv::Size(180, 216));
  EXPECT_EQ(kcf.p_label_spectrum.cols, 45);
  EXPECT_EQ(kcf.p_label_spectrum.rows, 54);
  cv::Mat next = translated(frame, 4, 0);
  kcf.track(next);
  EXPECT_NEAR(kcf.p_target.cx, 134.5 + 4, 1e-9);
}

// Two real channels in one complex transform give each channel's spectrum
// up to rounding, for odd and even sizes and an odd channel count.
TEST(KcfTransforms, PairedChannelsGiveEachChannelsSpectrum) {
  for (const cv::Size size : {cv::Size(43, 52), cv::Size(8, 5), cv::Size(1, 7)}) {
    std::vector<cv::Mat> channels(5);
    for (cv::Mat& channel : channels) {
      channel.create(size, CV_32F);
      // randu draws from OpenCV's global generator, so the values depend on what ran before and
      // the limit below has to hold for any draw.
      cv::randu(channel, -1, 1);
    }
    cv::Mat window(size, CV_32F);
    cv::randu(window, 0, 1);
    const ComplexMat_<float> alone = KCF_Tracker::fft2(channels, window);
    const ComplexMat_<float> paired = KCF_Tracker::fft2Paired(channels, window);
    ASSERT_EQ(paired.n_channels, 5);
    for (int i = 0; i < 5; ++i) {
      ASSERT_EQ(paired.p_data[size_t(i)].size(), alone.p_data[size_t(i)].size());
      const SpectrumDifference d = spectrumDifference(alone.p_data[size_t(i)], paired.p_data[size_t(i)]);
      // The limit is relative to the channel's largest value, since the rounding error of a
      // transform grows with the magnitudes in it.
      EXPECT_LT(d.difference, 1e-5f * d.largest) << size << " channel " << i;
    }
  }
}

// With fewer transforms the filter tracks as with every channel transformed
// alone: the same peaks, and a model apart only where the kernel's
// cancellation and the division magnify the rounding.
TEST_F(KcfTracker, FewerTransformsTrackAsEveryChannelTransformedAlone) {
  KCF_Tracker fewer;
  fewer.p_fewer_transforms = true;
  initLog(kcf, frame, box(100, 100, 69, 84));
  initLog(fewer, frame, box(100, 100, 69, 84));
  for (int step = 1; step <= 3; ++step) {
    // Each frame is moved from the original, not from the previous one, so the object goes one
    // cell right and one cell up per step.
    cv::Mat next = translated(frame, 4 * step, -4 * step);
    kcf.track(next);
    fewer.track(next);
    EXPECT_NEAR(fewer.p_target.cx, kcf.p_target.cx, 1e-6) << step;
    EXPECT_NEAR(fewer.p_target.cy, kcf.p_target.cy, 1e-6) << step;
    EXPECT_NEAR(fewer.p_peak_score, kcf.p_peak_score, 1e-4) << step;
  }
  // Anchors the comparison: two trackers that both stood still would agree with each other as
  // well.
  EXPECT_NEAR(kcf.p_target.cx, 134.5 + 12, 1e-9);
  const std::vector<std::complex<float>>& a = kcf.p_model_alpha.p_data[0];
  const std::vector<std::complex<float>>& b = fewer.p_model_alpha.p_data[0];
  ASSERT_EQ(a.size(), b.size());
  const SpectrumDifference d = spectrumDifference(a, b);
  // Some difference must remain, or the flag would not have switched the computation and the test
  // would compare one path with itself.
  EXPECT_GT(d.difference, 0) << "the two ways round alike everywhere";
  EXPECT_LT(d.difference, 1e-3f * d.largest);
}

TEST_F(KcfTracker, SmallRegionIsLearntAtFullScale) {
  // The second log line gives centre and size: 100 + 40 / 2 = 120 and 100 + 30 / 2 = 115.
  EXPECT_EQ(initLog(kcf, frame, box(100, 100, 40, 30)),
            "KCF init : t_l w h [100, 100, 40, 30]\nKCF init conv. : [120, 115, 40, 30]\n");
  EXPECT_FALSE(kcf.p_half_scale);
  EXPECT_EQ(kcf.p_window_dims, cv::Size(100, 75));
  // 75 rows hold 18 whole cells.
  EXPECT_EQ(kcf.p_label_spectrum.cols, 25);
  EXPECT_EQ(kcf.p_label_spectrum.rows, 18);
  EXPECT_EQ(kcf.p_hann_window.size(), cv::Size(25, 18));
  EXPECT_EQ(kcf.p_model_spectra.n_channels, 31);
  EXPECT_EQ(kcf.p_model_spectra.cols, 25);
  EXPECT_EQ(kcf.p_model_alpha.n_channels, 1);
  // The label width is a tenth of the region's geometric mean side, in cells of 4 pixels: sqrt(40
  // * 30) = 34.64 gives about 0.866.
  EXPECT_NEAR(kcf.p_label_sigma, std::sqrt(1200.0) * 0.1 / 4, 1e-12);
  EXPECT_EQ(kcf.p_peak_score, 1.0);
  expectBox(kcf.getBBox(), box(100, 100, 40, 30));
}

TEST_F(KcfTracker, LargeRegionIsLearntOnHalfSizeFrame) {
  EXPECT_NE(initLog(kcf, frame, box(100, 60, 120, 100)).find("resizing image by factor of 2\n"),
            std::string::npos);
  EXPECT_TRUE(kcf.p_half_scale);
  // The target is kept in halved pixels: the frame centre (160, 110) becomes (80, 55).
  EXPECT_EQ(kcf.p_target.cx, 80);
  EXPECT_EQ(kcf.p_target.cy, 55);
  EXPECT_EQ(kcf.p_target.w, 60);
  EXPECT_EQ(kcf.p_target.h, 50);
  EXPECT_EQ(kcf.p_window_dims, cv::Size(150, 125));
  expectBox(kcf.getBBox(), box(100, 60, 120, 100));
}

TEST_F(KcfTracker, TinyRegionIsEnlargedToFivePixels) {
  initLog(kcf, frame, box(50, 50, 3, 3));
  EXPECT_EQ(kcf.p_target.w, 5);
  EXPECT_EQ(kcf.p_target.h, 5);
  // 2.5 * 5 = 12.5 is cut to 12 pixels, which hold 3 cells of 4.
  EXPECT_EQ(kcf.p_window_dims, cv::Size(12, 12));
  EXPECT_EQ(kcf.p_hann_window.size(), cv::Size(3, 3));
}

TEST_F(KcfTracker, RotatedRegionIsReplacedByItsShrunkBoundingBox) {
  BBox diamond;
  diamond.tl = {150, 100};
  diamond.tr = {180, 130};
  diamond.bl = {120, 130};
  diamond.br = {150, 160};
  BBox expected = diamond;
  // The expectation uses the same conversion as the box class offers, so this test shows that init
  // applies it, not that its formula is right; the last check adds that the result is narrower
  // than the plain 60-pixel bounding box.
  expected.convertToAxisAlignBBox(true);
  initLog(kcf, frame, diamond);
  EXPECT_FLOAT_EQ(float(kcf.p_target.w), expected.tr.x - expected.tl.x);
  EXPECT_FLOAT_EQ(float(kcf.p_target.cx), 150);
  EXPECT_FLOAT_EQ(float(kcf.p_target.cy), 130);
  EXPECT_LT(kcf.p_target.w, 60);
}

TEST_F(KcfTracker, StillObjectPeaksAtZeroShift) {
  initLog(kcf, frame, box(100, 100, 40, 30));
  kcf.track(frame);
  EXPECT_EQ(kcf.p_target.cx, 120);
  EXPECT_EQ(kcf.p_target.cy, 115);
  EXPECT_GT(kcf.p_peak_score, 0.9);
}

TEST_F(KcfTracker, WholeCellMotionIsFollowedInBothDirections) {
  // (-4, 0) peaks in the grid's last column, i.e. one cell to the left.
  const cv::Point shifts[] = {{4, -8}, {-4, 0}, {0, 12}, {-8, -4}};
  for (const cv::Point& s : shifts) {
    // A new tracker for each shift starts from centre (120, 115) again: the shift (4, -8) must end
    // at (124, 107).
    KCF_Tracker tracker;
    initLog(tracker, frame, box(100, 100, 40, 30));
    cv::Mat next = translated(frame, s.x, s.y);
    tracker.track(next);
    EXPECT_EQ(tracker.p_target.cx, 120 + s.x) << s;
    EXPECT_EQ(tracker.p_target.cy, 115 + s.y) << s;
    EXPECT_EQ(tracker.p_target.w, 40);
  }
}

TEST_F(KcfTracker, ModelAdaptsByTwoPercentPerFrame) {
  initLog(kcf, frame, box(100, 100, 40, 30));
  const ComplexMat_<float> before = kcf.p_model_alpha;
  cv::Mat next = translated(frame, 4, 0);
  kcf.track(next);
  KCF_Tracker fresh;
  // The box sits where the tracked object now is, centre 120 + 4 = 124, so this filter is the one
  // that track learns from the same frame before blending.
  initLog(fresh, next, box(104, 100, 40, 30));
  const ComplexMat_<float> expected = before * 0.98f + fresh.p_model_alpha * 0.02f;
  // Exact equality holds only while track blends in the same order of operations as the expression
  // above.
  EXPECT_EQ(kcf.p_model_alpha.p_data, expected.p_data);
}

TEST_F(KcfTracker, RegionOutsideTheFrameIsStillTracked) {
  // The box ends at x = 340 and y = 250, past the 320 x 240 frame; the black frames then give the
  // filter no texture at all.
  initLog(kcf, frame, box(300, 220, 40, 30));
  cv::Mat black(frame.size(), CV_8UC3, cv::Scalar::all(0));
  for (int i = 0; i < 3; ++i) kcf.track(black);
  KCF_Tracker far;
  initLog(far, frame, box(1000, -500, 40, 30));
  far.track(frame);
  for (const KCF_Tracker* t : {&kcf, &far}) {
    // A division by the zero energy of a blank window would show here as NaN or infinity.
    EXPECT_TRUE(std::isfinite(t->p_peak_score));
    EXPECT_TRUE(std::isfinite(t->p_target.cx) && std::isfinite(t->p_target.cy));
  }
}

TEST_F(KcfTracker, ThinDownscaledRegionGivesFiniteResults) {
  // After halving, one side spans a window of 6 pixels: a single cell.
  const cv::Size sizes[] = {{5, 2100}, {2100, 5}};
  for (const cv::Size& s : sizes) {
    cv::Mat tall = blurredTexture(cv::Size(s.width + 60, s.height + 60), CV_8UC3, 3);
    KCF_Tracker tracker;
    initLog(tracker, tall, box(30, 30, float(s.width), float(s.height)));
    ASSERT_TRUE(tracker.p_half_scale);
    EXPECT_EQ(std::min(tracker.p_hann_window.rows, tracker.p_hann_window.cols), 1);
    cv::Mat next = translated(tall, 0, 0);
    tracker.track(next);
    EXPECT_TRUE(std::isfinite(tracker.p_peak_score)) << s;
    EXPECT_TRUE(std::isfinite(tracker.p_target.cx) && std::isfinite(tracker.p_target.cy)) << s;
    // ASSERT ends the test at the first bad value instead of reporting every element of the
    // filter.
    for (const auto& v : tracker.p_model_alpha.p_data[0])
      ASSERT_TRUE(std::isfinite(v.real()) && std::isfinite(v.imag())) << s;
  }
}

TEST(KcfSubwindow, WindowIsCutPaddedOrZero) {
  cv::Mat input(8, 10, CV_32F);
  // Each value encodes its own position, so a wrong offset cannot match by chance.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) input.at<float>(y, x) = float(10 * y + x);
  KCF_Tracker kcf;
  // Odd sizes reach one pixel further right and down: x 3..5, y 2..5.
  cv::Mat inside = kcf.get_subwindow(input, 4, 4, 3, 4);
  EXPECT_EQ(cv::norm(inside, input(cv::Rect(3, 2, 3, 4)), cv::NORM_INF), 0);
  // Over the top-left corner the border is replicated.
  cv::Mat corner = kcf.get_subwindow(input, 0, 0, 4, 4);
  EXPECT_EQ(corner.at<float>(0, 0), input.at<float>(0, 0));
  // The window covers -2 to 1 on both axes: its last element is pixel 1, and the first is clamped
  // from -2 to 0.
  EXPECT_EQ(corner.at<float>(3, 3), input.at<float>(1, 1));
  // Beyond the bottom-right corner as well.
  cv::Mat far = kcf.get_subwindow(input, 10, 8, 4, 4);
  // The window covers x 8 to 11 and y 6 to 9, so its last element is clamped to x = 9, y = 7.
  EXPECT_EQ(far.at<float>(3, 3), input.at<float>(7, 9));
  // Entirely outside: zeros of the requested size.
  for (cv::Point c : {cv::Point(20, 4), cv::Point(4, -5), cv::Point(-3, 4)}) {
    cv::Mat outside = kcf.get_subwindow(input, c.x, c.y, 4, 4);
    EXPECT_EQ(outside.size(), cv::Size(4, 4));
    EXPECT_EQ(cv::countNonZero(outside), 0) << c;
  }
}

// The working image of a part of the frame has the pixels of the whole
// frame's working image there, at full and at half scale, for frames of even
// and odd sizes and areas inside, across and beyond every border.
TEST(KcfWorkingArea, HasTheWholeWorkingImagesPixels) {
  // Centre and reach count pixels of the working image, not of the frame, so an area inside at
  // full scale can lie outside at half scale, as the one at x = 637 does.
  struct Area {
    int cx, cy, reachX, reachY;
  };
  const Area areas[] = {{100, 80, 30, 20}, {3, 2, 40, 30},     {160, 120, 200, 200},
                        {318, 239, 25, 17}, {-10, 50, 20, 20}, {50, 300, 30, 30},
                        {201, 77, 1, 1},   {637, 5, 9, 60},    {100, 231, 20, 20},
                        {151, 60, 10, 10}};
  for (const cv::Size size : {cv::Size(640, 480), cv::Size(641, 483), cv::Size(323, 241)}) {
    const cv::Mat frame = texturedFrame(size.width, size.height, 3, 11);
    for (bool half : {false, true}) {
      cv::Mat grey, whole;
      cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
      // Conversion to float comes before the halving, so the resampled values are not rounded to
      // whole grey levels.
      grey.convertTo(whole, CV_32F, 1, 0);
      // Cubic resampling reads neighbours of each pixel, so a part halved by itself can match only
      // if it is cut with enough margin around it.
      if (half) cv::resize(whole, whole, cv::Size(0, 0), 0.5, 0.5, cv::INTER_CUBIC);
      KCF_Tracker kcf;
      // Set by hand, since no init runs here to choose the scale.
      kcf.p_half_scale = half;
      for (const Area& a : areas) {
        const KCF_Tracker::WorkingArea area = kcf.workingArea(frame, a.cx, a.cy, a.reachX, a.reachY);
        // The centre pixel adds the 1: centre 3 with reach 40 spans -37 to 43, clipped to 0 to 43,
        // which is 44 columns.
        const cv::Rect expected = cv::Rect(a.cx - a.reachX, a.cy - a.reachY, 2 * a.reachX + 1,
                                           2 * a.reachY + 1) & cv::Rect(cv::Point(), whole.size());
        // The reported size is that of the whole working image, however small the area.
        ASSERT_EQ(area.size, whole.size());
        ASSERT_EQ(area.rect, expected) << size << " half " << half << " at " << a.cx << ", " << a.cy;
        if (expected.empty()) continue;
        EXPECT_EQ(cv::norm(area.pixels, whole(expected), cv::NORM_INF), 0)
            << size << " half " << half << " at " << a.cx << ", " << a.cy;
      }
    }
  }
}

// Re-positioning: a tracker on a 40 x 30 region at (100, 100).
class KcfPosition : public KcfTracker {
 protected:
  void SetUp() override { initLog(kcf, frame, box(100, 100, 40, 30)); }

  // Calls `op` and returns what it logged.
  template <typename Op>
  std::string logOf(Op op) {
    // GoogleTest allows one stdout capture at a time, so `op` must not call initLog.
    testing::internal::CaptureStdout();
    op();
    return testing::internal::GetCapturedStdout();
  }
};

struct SizeCase {
  const char* name;
  BBox region;
  bool updateReinitialises;  // with the size check
  bool setReinitialises;     // without no_reinit
};

TEST_F(KcfPosition, SizeRatioDecidesOnReinitialisation) {
  BBox point = box(130, 120, 0, 0);
  // Against the tracked 40 * 30 = 1200 pixels, 44 * 33 = 1452 is 1.21 times the area, enough for
  // the set call alone to start over; 80 * 30 = 2400 is twice, enough for both.
  const SizeCase cases[] = {
      {"same size, moved", box(112, 104, 40, 30), false, false},
      {"10% larger each side", box(98, 98, 44, 33), false, true},
      {"twice the area", box(100, 100, 80, 30), true, true},
      {"corners coincide", point, true, true},
  };
  for (const SizeCase& c : cases) {
    // Both calls start from copies, so neither sees what the other or an earlier case changed.
    KCF_Tracker update = kcf, set = kcf;
    BBox region = c.region;
    const std::string updateLog = logOf([&] { update.updateTrackerPosition(region, true, frame); });
    EXPECT_EQ(updateLog.find("KCF init : ") != std::string::npos, c.updateReinitialises) << c.name;
    if (!c.updateReinitialises) {
      EXPECT_EQ(updateLog, "") << c.name;
      // With the size check on and the size accepted, even the centre stays: the first case moves
      // the box to centre 132, yet the target remains at 120.
      EXPECT_EQ(update.p_target.cx, kcf.p_target.cx) << c.name;
      EXPECT_TRUE(sameModel(update, kcf)) << c.name;
    }
    const std::string setLog = logOf([&] { set.setTrackerPosition(region, frame, false, 1.0); });
    EXPECT_EQ(setLog.rfind("KCF REINIT score : ", 0), 0u) << c.name;
    EXPECT_EQ(setLog.find("KCF init : ") != std::string::npos, c.setReinitialises) << c.name;
    EXPECT_EQ(setLog.find("KCF SOFT RESET") != std::string::npos, !c.setReinitialises) << c.name;
  }
}

TEST_F(KcfPosition, SoftResetRelearnsAtTheNewCentre) {
  BBox moved = box(112, 104, 40, 30);
  // A weight of 1.0 replaces the old model entirely, which is why it can equal that of a tracker
  // initialised on the moved box.
  EXPECT_EQ(logOf([&] { kcf.setTrackerPosition(moved, frame, false, 1.0); }),
            "KCF REINIT score : 1\nKCF SOFT RESET\n");
  KCF_Tracker fresh;
  initLog(fresh, frame, moved);
  EXPECT_EQ(kcf.p_target.cx, 132);
  EXPECT_EQ(kcf.p_target.cy, 119);
  EXPECT_TRUE(sameModel(kcf, fresh));
}

TEST_F(KcfPosition, NoReinitKeepsSizeAndZeroWeightKeepsModel) {
  KCF_Tracker original = kcf;
  BBox large = box(50, 50, 200, 150);
  // The `true` bars a new init despite the 25-fold area, and the weight 0.0 leaves the model as it
  // was, so only the centre moves, to (50 + 100, 50 + 75).
  logOf([&] { kcf.setTrackerPosition(large, frame, true, 0.0); });
  EXPECT_EQ(kcf.p_target.w, 40);
  EXPECT_EQ(kcf.p_target.h, 30);
  EXPECT_EQ(kcf.p_target.cx, 150);
  EXPECT_EQ(kcf.p_target.cy, 125);
  EXPECT_TRUE(sameModel(kcf, original));
}

TEST_F(KcfPosition, RecentringWithoutSizeCheckMovesOnlyTheCentre) {
  KCF_Tracker original = kcf;
  BBox big = box(10, 20, 200, 100);
  // Without the size check the box's size is ignored and its centre is taken over: 10 + 100 = 110
  // and 20 + 50 = 70.
  EXPECT_EQ(logOf([&] { kcf.updateTrackerPosition(big, false, frame); }), "");
  EXPECT_EQ(kcf.p_target.cx, 110);
  EXPECT_EQ(kcf.p_target.cy, 70);
  EXPECT_EQ(kcf.p_target.w, 40);
  EXPECT_TRUE(sameModel(kcf, original));
}

TEST_F(KcfPosition, DownscaledTrackerComparesSizesInFramePixels) {
  initLog(kcf, frame, box(100, 60, 120, 100));
  BBox own = kcf.getBBox();
  KCF_Tracker original = kcf;
  // The box is 120 x 100 in frame pixels and the stored target 60 x 50; compared without scaling,
  // the areas would differ fourfold and start a new init.
  EXPECT_EQ(logOf([&] { kcf.updateTrackerPosition(own, true, frame); }), "");
  EXPECT_EQ(logOf([&] { kcf.setTrackerPosition(own, frame, false, 1.0); }),
            "KCF REINIT score : 1\nKCF SOFT RESET\n");
  EXPECT_TRUE(kcf.p_half_scale);
  EXPECT_EQ(kcf.p_target.cx, original.p_target.cx);
  BBox moved = box(120, 80, 120, 100);
  logOf([&] { kcf.updateTrackerPosition(moved, false, frame); });
  // The new centre is halved before it is stored: (180, 130) becomes (90, 65).
  EXPECT_EQ(kcf.p_target.cx, 90);
  EXPECT_EQ(kcf.p_target.cy, 65);
}

}  // namespace
