#pragma once

#include <cstdint>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

// A deterministic textured frame of stretched colour noise, with 1, 3 or 4
// channels.
cv::Mat texturedFrame(int width, int height, int channels = 3, unsigned seed = 7);

// Reproducible blurred noise of `type` (CV_8U or CV_8UC3), stretched to the
// full range: structure at several scales, as optical flow and correlation
// filters need it.
cv::Mat blurredTexture(cv::Size size, int type = CV_8U, uint64_t seed = 7);

// The grey blurred texture with its content moved by (dx, dy) pixels.
cv::Mat greyTexture(cv::Size size, float dx = 0, float dy = 0);

// `frame` with its content moved by (dx, dy) pixels, borders reflected.
cv::Mat shifted(const cv::Mat& frame, float dx, float dy, int interpolation = cv::INTER_LINEAR);

cv::Mat toColour(const cv::Mat& grey);

// Rows of 128 whole numbers from 0 to 39 as floats, like SIFT descriptors, so
// that distances tie now and then.
cv::Mat siftLikeRows(int rows, uint64_t seed);
