#pragma once

#include <cstddef>
#include <vector>

#include <opencv2/core.hpp>

// FHoG cell features of a grey float patch. The free functions work on raw
// column-major float arrays: element (x, y) of an h-row image is at x * h + y,
// and the channels of a multi-channel array follow one another.

// 16-byte aligned scratch memory; the raw pointer is kept just before the block.
void* alMalloc(size_t size, int alignment);
void alFree(void* p);

// acos on [-1, 1) sampled in steps of 1e-4, valid for indices -10010 ... 10009.
float* acosTable();

// Gradients of column x; I points at the first element of that column.
void grad1(float* I, float* Gx, float* Gy, int h, int w, int x);

// Gradient magnitude M and orientation O (O may be null) of a d-channel image;
// with `full` the orientation covers [0, 2pi).
void gradMag(float* I, float* M, float* O, int h, int w, int d, bool full);

// Nearest orientation bin of n pixels, as the offset of the bin's plane (bin * nb),
// and the pixels' vote weights M * norm.
void gradQuantize(const float* O, const float* M, int* O0, float* M0, int n, int nb,
                  int orientBins, float norm, bool full);

// Spatially bilinear votes into (h / bin) x (w / bin) cells of orientBins planes.
// Only the interpolating form (binMode -1, bin >= 2) exists.
void gradHist(float* M, float* O, float* H, int h, int w, int bin, int orientBins, int binMode,
              bool full);

// Inverse block norms on the (wb + 1) x (hb + 1) grid of block corners; the caller
// frees the returned array with free().
float* hogNormMatrix(float* H, int orientBins, int hb, int wb, int bin);

// Adds the clipped block-normalised values of R to H: one plane per orientation
// (type 1) or four texture planes summed over orientations (type 2).
void hogChannels(float* H, const float* R, const float* N, int hb, int wb, int orientBins,
                 float clip, int type);

// 3 * orientBins + 4 zero-filled planes of H receive the FHoG channels.
void fhog(float* M, float* O, float* H, int h, int w, int cellPx, int orientBins, int binMode,
          float clip);

class FHoG {
 public:
  // 3 * orient_bins + 4 CV_32F matrices of (rows / cell_px) x (cols / cell_px)
  // cells from a single-channel float image on a 0...255 scale.
  std::vector<cv::Mat> extract(const cv::Mat& img, int mode = 2, int cell_px = 4,
                               int orient_bins = 9, int bin_mode = -1, float clip = 0.2f);
};
