/*
 * Averages the three interleaved bytes of each pixel into one float. Blocks of sixteen pixels are
 * split into channels, widened from 8 to 32 bits, summed and divided; a serial loop finishes each
 * row with the same arithmetic.
 */
#include "detector/channel_mean.h"

#include <opencv2/core/hal/intrin.hpp>

void channelMean(const cv::Mat& frame, cv::Mat& mean) {
  CV_Assert(frame.type() == CV_8UC3);
  mean.create(frame.size(), CV_32F);
  const cv::v_float32x4 three = cv::v_setall_f32(3.0f);
  // Sums of three bytes are exact in float, and a vector division rounds as
  // the serial one: sixteen pixels at a time give the same bits.
  const auto toFloats = [](const cv::v_uint32x4& v) { return cv::v_cvt_f32(cv::v_reinterpret_as_s32(v)); };
  for (int r = 0; r < frame.rows; ++r) {
    const uchar* in = frame.ptr<uchar>(r);
    float* out = mean.ptr<float>(r);
    int c = 0;
    // A block reads 48 bytes, so it runs only where sixteen whole pixels remain; a row of 20
    // leaves 4 to the serial loop.
    for (; c + 16 <= frame.cols; c += 16) {
      cv::v_uint8x16 b, g, red;
      cv::v_load_deinterleave(in + 3 * c, b, g, red);
      cv::v_uint16x8 channels[3][2];
      cv::v_expand(b, channels[0][0], channels[0][1]);
      cv::v_expand(g, channels[1][0], channels[1][1]);
      cv::v_expand(red, channels[2][0], channels[2][1]);
      for (int half = 0; half < 2; ++half) {
        cv::v_uint32x4 wide[3][2];
        for (int k = 0; k < 3; ++k) cv::v_expand(channels[k][half], wide[k][0], wide[k][1]);
        for (int quarter = 0; quarter < 2; ++quarter) {
          const cv::v_float32x4 sum =
              toFloats(wide[0][quarter]) + toFloats(wide[1][quarter]) + toFloats(wide[2][quarter]);
          // Each store fills four pixels: half 1, quarter 0 writes c + 8 to c + 11.
          cv::v_store(out + c + 8 * half + 4 * quarter, sum / three);
        }
      }
    }
    for (; c < frame.cols; ++c)
      out[c] = (float(in[3 * c]) + float(in[3 * c + 1]) + float(in[3 * c + 2])) / 3.0f;
  }
}
