/*
 * Checks the element arithmetic of ComplexMat_ against std::complex, and the static helpers of
 * KCF_Tracker that build labels, shift, window and transform against closed formulas and index
 * arithmetic. Most expectations compare with ==, so a change that merely alters rounding can fail
 * them, while the cosine window and the round trips get a small tolerance. The death tests match
 * the text a failing check prints, label and number included, so that text and the patterns must
 * change together.
 */
#include "kcf/complexmat.h"

#include <cmath>
#include <complex>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "kcf/kcf.h"

namespace {

using cf = std::complex<float>;

// Two channels of 2 x 1 elements.
ComplexMat_<float> matrix(cf a, cf b, cf c, cf d) {
  // The sizes run columns, rows, channels, so a and b share channel 0 and c and d channel 1.
  ComplexMat_<float> m(2, 1, 2);
  m.p_data = {{a, b}, {c, d}};
  return m;
}

TEST(ComplexMat, ElementWiseArithmeticMatchesStdComplex) {
  const cf a(1, 2), b(-3, 0.5f), c(0, -1), d(4, 4);
  const cf e(2, -1), f(0.5f, 0.25f), g(-1, -1), h(3, 0);
  const ComplexMat_<float> x = matrix(a, b, c, d), y = matrix(e, f, g, h);
  // For the first element, a * e = (1 + 2i)(2 - i) = 4 + 3i; a slip in the sign of i * i would
  // give 3i.
  EXPECT_EQ((x * y).p_data, matrix(a * e, b * f, c * g, d * h).p_data);
  EXPECT_EQ((x / y).p_data, matrix(a / e, b / f, c / g, d / h).p_data);
  EXPECT_EQ((x + y).p_data, matrix(a + e, b + f, c + g, d + h).p_data);
  EXPECT_EQ((x * 2.0f).p_data, matrix(a * 2.0f, b * 2.0f, c * 2.0f, d * 2.0f).p_data);
  // A scalar sum changes the real part only.
  EXPECT_EQ((x + 1.0f).p_data, matrix(cf(2, 2), cf(-2, 0.5f), cf(1, -1), cf(5, 4)).p_data);
  EXPECT_EQ(x.conj().p_data, matrix(cf(1, -2), cf(-3, -0.5f), cf(0, 1), cf(4, -4)).p_data);
  // Squared magnitudes stay complex with a zero imaginary part: b gives 9 + 0.25 = 9.25.
  EXPECT_EQ(x.sqr_mag().p_data, matrix(cf(5, 0), cf(9.25f, 0), cf(1, 0), cf(32, 0)).p_data);
  EXPECT_FLOAT_EQ(x.total_sqr_mag(), 5 + 9.25f + 1 + 32);
  // The fused forms give the bits of the expressions they stand for.
  EXPECT_EQ(x.mul_conj(y).p_data, (x * y.conj()).p_data);
  const std::vector<std::vector<cf>> products = x.mul_conj(y).p_data, squares = x.sqr_mag().p_data;
  // The sum runs over the channels, element by element, so two channels of two elements become one
  // channel of two.
  EXPECT_EQ(x.mul_conj_sum(y).p_data,
            (std::vector<std::vector<cf>>{{products[0][0] + products[1][0], products[0][1] + products[1][1]}}));
  EXPECT_EQ(x.sqr_mag_sum().p_data,
            (std::vector<std::vector<cf>>{{squares[0][0] + squares[1][0], squares[0][1] + squares[1][1]}}));
  ComplexMat_<float> blended = x;
  // blend writes into its own matrix, hence the copy of the const x.
  blended.blend(0.98f, y, 0.02f);
  EXPECT_EQ(blended.p_data, (x * 0.98f + y * 0.02f).p_data);
}

TEST(ComplexMat, ChannelRoundTripsThroughTwoChannelMatrix) {
  // Each element holds its own pair, so a swap of rows and columns shows.
  cv::Mat m(2, 3, CV_32FC2);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) m.at<cv::Vec2f>(r, c) = cv::Vec2f(float(r * 3 + c), float(-c));
  ComplexMat_<float> spectrum(3, 2, 1);
  spectrum.set_channel(0, m);
  // Row-major storage.
  EXPECT_EQ(spectrum.p_data[0][4], cf(4, -1));
  EXPECT_EQ(cv::norm(spectrum.to_cv_mat(), m, cv::NORM_INF), 0);
}

// Each check reports its fixed source name and line.
TEST(ComplexMatDeathTest, MismatchedOperandsStopTheProgram) {
  const ComplexMat_<float> two = matrix(1, 2, 3, 4);
  ComplexMat_<float> one(2, 1, 1);
  one.p_data = {{cf(1, 0), cf(2, 0)}};
  EXPECT_DEATH(two * one, "src/kcf/complexmat:131: .*mat_rhs.n_channels == n_channels");
  // One row of two columns fits the matrix, which leaves the index, one past the last channel, as
  // the only mismatch.
  EXPECT_DEATH(one.set_channel(1, cv::Mat(1, 2, CV_32FC2)),
               "src/kcf/complexmat:30: .*idx >= 0 && idx < n_channels");
  EXPECT_DEATH(ComplexMat_<float>().to_cv_mat(), "src/kcf/complexmat:57: .*p_data.size\\(\\) >= 1");
}

TEST(FourierHelpersDeathTest, LabelsWithoutAPeakStopTheProgram) {
  // A NaN sigma makes even the value at offset zero NaN, and NaN >= x is false, so the check on
  // the peak fires.
  EXPECT_DEATH(KCF_Tracker::gaussian_shaped_labels(std::nan(""), 5, 4),
               "src/kcf/kcf:230: .*rot_labels.at<float>\\(0,0\\) >= 1.f - 1e-10f");
}

TEST(FourierHelpers, LabelsPeakAtOriginAndWrapNegativeOffsets) {
  const double sigma = 0.8;
  // Computed in double and rounded to float once, which the labels must match exactly: g(0, 1) =
  // exp(-0.5 / 0.64), about 0.458.
  auto g = [sigma](int dy, int dx) {
    return float(std::exp(-0.5 * (dy * dy + dx * dx) / (sigma * sigma)));
  };
  const cv::Mat labels = KCF_Tracker::gaussian_shaped_labels(sigma, 5, 4);
  ASSERT_EQ(labels.size(), cv::Size(5, 4));
  EXPECT_EQ(labels.at<float>(0, 0), 1.0f);
  EXPECT_EQ(labels.at<float>(0, 1), g(0, 1));
  // Last column holds offset -1, last row offset -1, row 2 offset -2.
  EXPECT_EQ(labels.at<float>(0, 4), g(0, -1));
  EXPECT_EQ(labels.at<float>(3, 4), g(-1, -1));
  EXPECT_EQ(labels.at<float>(2, 0), g(-2, 0));

  // Even width: offsets -2 ... 1, so column 2 holds -2 and there is no +2.
  const cv::Mat even = KCF_Tracker::gaussian_shaped_labels(sigma, 4, 1);
  EXPECT_EQ(even.at<float>(0, 1), g(0, 1));
  EXPECT_EQ(even.at<float>(0, 2), g(0, -2));
  EXPECT_EQ(even.at<float>(0, 3), g(0, -1));
}

TEST(FourierHelpers, CircshiftMovesEveryElementCyclically) {
  cv::Mat patch(3, 4, CV_32F);
  for (int i = 0; i < 12; ++i) patch.at<float>(i / 4, i % 4) = float(i);
  const cv::Point shifts[] = {{-2, -1}, {1, 2}, {0, 0}, {0, -1}, {3, 0}};
  for (const cv::Point& s : shifts) {
    const cv::Mat shifted = KCF_Tracker::circshift(patch, s.x, s.y);
    // Adding 3 or 4 keeps the dividend non-negative, as % of a negative number can be negative in
    // C++: with s.x = 3, column 0 comes from (0 - 3 + 4) % 4 = 1.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(shifted.at<float>(y, x), patch.at<float>((y - s.y + 3) % 3, (x - s.x + 4) % 4))
            << "shift " << s << " at " << cv::Point(x, y);
  }
  const cv::Mat shifted = KCF_Tracker::circshift(patch, -2, -1);
  EXPECT_EQ(shifted.at<float>(0, 0), patch.at<float>(1, 2));
  EXPECT_EQ(shifted.at<float>(2, 2), patch.at<float>(0, 0));
}

TEST(FourierHelpers, CosineWindowIsOneOnlyAtTheCentre) {
  const cv::Mat window = KCF_Tracker::cosine_window_function(5, 3);
  const cv::Mat expected =
      (cv::Mat_<float>(3, 5) << 0, 0, 0, 0, 0, 0, 0.5, 1, 0.5, 0, 0, 0, 0, 0, 0);
  EXPECT_LT(cv::norm(window, expected, cv::NORM_INF), 1e-7);
  // A side of a single cell keeps full weight instead of dividing by zero.
  const cv::Mat single = KCF_Tracker::cosine_window_function(1, 3);
  const cv::Mat column = (cv::Mat_<float>(3, 1) << 0, 1, 0);
  EXPECT_LT(cv::norm(single, column, cv::NORM_INF), 1e-7);
}

TEST(FourierHelpers, InverseTransformUndoesForwardTransform) {
  cv::Mat a(5, 7, CV_32F), b(5, 7, CV_32F), window(5, 7, CV_32F);
  cv::RNG rng(1);
  rng.fill(a, cv::RNG::UNIFORM, -1, 1);
  rng.fill(b, cv::RNG::UNIFORM, -1, 1);
  rng.fill(window, cv::RNG::UNIFORM, 0, 1);
  EXPECT_LT(cv::norm(KCF_Tracker::ifft2(KCF_Tracker::fft2(a)), a, cv::NORM_INF), 1e-6);

  // The window multiplies each channel before its transform, so the round trip returns
  // a.mul(window), not a.
  const ComplexMat_<float> spectra = KCF_Tracker::fft2({a, b}, window);
  ASSERT_EQ(spectra.n_channels, 2);
  std::vector<cv::Mat> back;
  cv::split(KCF_Tracker::ifft2(spectra), back);
  ASSERT_EQ(back.size(), size_t(2));
  EXPECT_LT(cv::norm(back[0], a.mul(window), cv::NORM_INF), 1e-6);
  EXPECT_LT(cv::norm(back[1], b.mul(window), cv::NORM_INF), 1e-6);
}

}  // namespace
