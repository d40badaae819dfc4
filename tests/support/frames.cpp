/*
 * Builds reproducible test images and descriptor rows from seeded generators, so the same
 * arguments give the same pixels on each call. blurredTexture supplies the base pattern that
 * greyTexture moves by way of shifted, which gives pairs of frames with a known displacement.
 */
#include "frames.h"

cv::Mat texturedFrame(int width, int height, int channels, unsigned seed) {
  cv::RNG rng(seed);
  // One noise cell covers about 4 x 4 pixels once enlarged. The added 1 keeps the grid from being
  // empty when a side is under 4 pixels.
  cv::Mat coarse(height / 4 + 1, width / 4 + 1, CV_8UC3), frame;
  rng.fill(coarse, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(255));
  cv::resize(coarse, frame, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
  if (channels == 1) cv::cvtColor(frame, frame, cv::COLOR_BGR2GRAY);
  if (channels == 4) cv::cvtColor(frame, frame, cv::COLOR_BGR2BGRA);
  return frame;
}

cv::Mat blurredTexture(cv::Size size, int type, uint64_t seed) {
  cv::Mat noise(size, type);
  cv::RNG rng(seed);
  rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
  cv::Mat smooth;
  cv::GaussianBlur(noise, smooth, cv::Size(0, 0), 2.0);
  // Blurring averages the noise towards mid-grey, so the contrast has to be stretched back
  // afterwards.
  cv::normalize(smooth, smooth, 0, 255, cv::NORM_MINMAX);
  return smooth;
}

cv::Mat greyTexture(cv::Size size, float dx, float dy) {
  const cv::Mat still = blurredTexture(size);
  if (dx == 0 && dy == 0) return still;
  return shifted(still, dx, dy);
}

cv::Mat shifted(const cv::Mat& frame, float dx, float dy, int interpolation) {
  // warpAffine reads this as the map from source to target, x' = x + dx and y' = y + dy, so a
  // positive dx moves the content to the right.
  const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, dy);
  cv::Mat moved;
  cv::warpAffine(frame, moved, shift, frame.size(), interpolation, cv::BORDER_REFLECT);
  return moved;
}

cv::Mat toColour(const cv::Mat& grey) {
  cv::Mat colour;
  cv::cvtColor(grey, colour, cv::COLOR_GRAY2BGR);
  return colour;
}

cv::Mat siftLikeRows(int rows, uint64_t seed) {
  cv::Mat bytes(rows, 128, CV_8U), floats;
  // Drawing bytes first keeps the values whole after conversion; uniform floats would have
  // fractions and hardly ever tie.
  cv::RNG(seed).fill(bytes, cv::RNG::UNIFORM, 0, 40);
  bytes.convertTo(floats, CV_32F);
  return floats;
}
