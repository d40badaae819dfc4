#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

// A reproducible grey texture with structure at several scales, as optical
// flow needs it; `shift` moves the content by (dx, dy) pixels.
inline cv::Mat texturedFrame(cv::Size size, float dx = 0, float dy = 0, uint64_t seed = 7) {
  cv::Mat noise(size, CV_8U);
  cv::RNG rng(seed);
  rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
  cv::Mat smooth;
  cv::GaussianBlur(noise, smooth, cv::Size(0, 0), 2.0);
  cv::normalize(smooth, smooth, 0, 255, cv::NORM_MINMAX);
  if (dx == 0 && dy == 0) return smooth;
  const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, dy);
  cv::Mat moved;
  cv::warpAffine(smooth, moved, shift, size, cv::INTER_LINEAR, cv::BORDER_REFLECT);
  return moved;
}

inline cv::Mat toColour(const cv::Mat& grey) {
  cv::Mat colour;
  cv::cvtColor(grey, colour, cv::COLOR_GRAY2BGR);
  return colour;
}
