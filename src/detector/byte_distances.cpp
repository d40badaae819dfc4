/*
 * Turns float rows into 16-bit integers where that loses nothing, then tabulates squared distances
 * between two such matrices in integer arithmetic. An empty matrix from the conversion tells the
 * caller to measure the float rows some other way. The table is filled by one kernel, whose AVX2
 * build is chosen at run time on x86-64.
 */
#include "detector/byte_distances.h"

#include <opencv2/core/hal/intrin.hpp>

#include "base/vector_builds.h"
#include "detector/byte_distances_kernel.h"

namespace byte_distances {
// In its own file, built for AVX2.
void squaredDistanceTableAvx2(const int16_t* a, int aRows, long aStep, const int16_t* b, int bRows,
                              long bStep, int cols, float* distances);
}  // namespace byte_distances

cv::Mat wholeByteRows(const cv::Mat& rows) {
  if (rows.type() != CV_32FC1) return cv::Mat();
  cv::Mat shorts(rows.size(), CV_16S);
  const cv::v_float32x4 lowest = cv::v_setzero_f32(), highest = cv::v_setall_f32(255.0f);
  for (int r = 0; r < rows.rows; ++r) {
    const float* in = rows.ptr<float>(r);
    int16_t* out = shorts.ptr<int16_t>(r);
    // Each value is brought into [0, 255] first (one that is not a number to
    // 0), so that its conversion is defined; the conversion gives the value
    // back only where it was such a whole number.
    cv::v_uint32x4 whole = cv::v_setall_u32(~0u);
    int c = 0;
    for (; c + 8 <= rows.cols; c += 8) {
      const cv::v_float32x4 low = cv::v_load(in + c), high = cv::v_load(in + c + 4);
      const cv::v_int32x4 lowValues = cv::v_trunc(cv::v_min(cv::v_max(low, lowest), highest));
      const cv::v_int32x4 highValues = cv::v_trunc(cv::v_min(cv::v_max(high, lowest), highest));
      // A lane that differs once stays cleared for the rest of the row: 3.5 truncates to 3 and 300
      // is clamped to 255, and neither equals its input.
      whole &= cv::v_reinterpret_as_u32(cv::v_cvt_f32(lowValues) == low);
      whole &= cv::v_reinterpret_as_u32(cv::v_cvt_f32(highValues) == high);
      cv::v_store(out + c, cv::v_pack(lowValues, highValues));
    }
    // With fewer than 8 columns the mask is still all ones, so the serial loop alone decides.
    bool rowWhole = cv::v_check_all(whole);
    for (; c < rows.cols; ++c) {
      const float low = in[c] > 0.0f ? in[c] : 0.0f;
      out[c] = int16_t(low < 255.0f ? low : 255.0f);
      rowWhole = rowWhole && float(out[c]) == in[c];
    }
    if (!rowWhole) return cv::Mat();
  }
  return shorts;
}

void squaredByteDistances(const cv::Mat& a, const cv::Mat& b, cv::Mat& distances) {
  CV_Assert(a.type() == CV_16SC1 && b.type() == CV_16SC1 && a.cols == b.cols);
  distances.create(a.rows, b.rows, CV_32F);
  if (a.rows < 1 || b.rows < 1) return;
  // The kernel writes to i * bRows + j with no row step, so a caller's submatrix with gaps between
  // its rows, which create() keeps if size and type match, must not get through.
  CV_Assert(distances.isContinuous());
  const auto* aValues = a.ptr<int16_t>();
  const auto* bValues = b.ptr<int16_t>();
  // Steps count values, not bytes, to suit the int16_t pointers.
  const long aStep = long(a.step1()), bStep = long(b.step1());
#if defined(__x86_64__)
  if (avx2Usable()) {
    byte_distances::squaredDistanceTableAvx2(aValues, a.rows, aStep, bValues, b.rows, bStep, a.cols,
                                             distances.ptr<float>());
    return;
  }
#endif
  squaredDistanceTable(aValues, a.rows, aStep, bValues, b.rows, bStep, a.cols, distances.ptr<float>());
}
