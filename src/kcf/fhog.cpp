/*
 * Computes gradient orientation histograms of a single-channel float image and returns one
 * cell-grid matrix per feature channel. The image is transposed into a column-major array, turned
 * into gradient magnitude and orientation, voted into cells, divided by the energy of neighbouring
 * blocks and transposed back. In between, pixel (x, y) sits at x * h + y and cell (x, y) at x * hb
 * + y, with one plane of nb cells per orientation. The voting and channel steps add to their
 * output arrays, so these must start at zero.
 */
#include "kcf/fhog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

const float kPi = 3.1415927f;
const float kTwoPi = 6.2831855f;
// Edge cells collect votes from one side only.
const float kBoundaryGain = 1.1428572f;  // 8 / 7
const float kTextureWeight = 0.2357f;
const int kScratchAlignment = 16;

// The elements are uninitialised, and the array must be released with alFree.
template <typename T>
T* alignedArray(int count) {
  return static_cast<T*>(alMalloc(sizeof(T) * size_t(count), kScratchAlignment));
}

}  // namespace

// Allocates room for the alignment shift and for the raw pointer, which is kept just below the
// returned address for alFree. With 8-byte pointers and alignment 16, a raw address of 1008 gives
// 1016 after the pointer, rounded up to 1024. The mask works only for an alignment that is a power
// of two.
void* alMalloc(size_t size, int alignment) {
  const size_t pointerSize = sizeof(void*);
  char* raw = static_cast<char*>(std::malloc(size + size_t(alignment) - 1 + pointerSize));
  if (!raw) return nullptr;
  uintptr_t first = reinterpret_cast<uintptr_t>(raw) + pointerSize;
  uintptr_t aligned = (first + uintptr_t(alignment) - 1) & ~uintptr_t(alignment - 1);
  void* result = reinterpret_cast<void*>(aligned);
  std::memcpy(static_cast<char*>(result) - pointerSize, &raw, pointerSize);
  return result;
}

void alFree(void* p) {
  if (!p) return;
  void* raw;
  std::memcpy(&raw, static_cast<char*>(p) - sizeof(void*), sizeof(void*));
  std::free(raw);
}

// Returns the middle of the table, so that a cosine times 10000 indexes it directly, negative
// values included. The guard entries on both sides catch cosines that rounding pushes slightly
// past -1 or 1. The table is filled once, on the first call.
float* acosTable() {
  const int n = 10000, guard = 10;
  static float table[2 * (n + guard)];
  static float* centre = [] {
    float* t = table + n + guard;
    for (int i = -n - guard; i < -n; ++i) t[i] = kPi;
    for (int i = -n; i < n; ++i) t[i] = std::acos(float(i) / float(n));
    for (int i = n; i < n + guard; ++i) t[i] = 0;
    const float belowPi = 3.1415918f;
    // Keeps the largest angle just under pi, so that it stays below kTwoPi after gradMag adds kPi.
    for (int i = 0; i < 1000; ++i) table[i] = std::min(table[i], belowPi);
    return t;
  }();
  return centre;
}

void grad1(float* I, float* Gx, float* Gy, int h, int w, int x) {
  // One-sided differences at the borders, central ones inside.
  const float* prev = x > 0 ? I - h : I;
  const float* next = x < w - 1 ? I + h : I;
  const float scaleX = (x > 0 && x < w - 1) ? 0.5f : 1.0f;
  for (int y = 0; y < h; ++y) Gx[y] = (next[y] - prev[y]) * scaleX;
  Gy[0] = I[1] - I[0];
  for (int y = 1; y < h - 1; ++y) Gy[y] = (I[y + 1] - I[y - 1]) * 0.5f;
  Gy[h - 1] = I[h - 1] - I[h - 2];
}

void gradMag(float* I, float* M, float* O, int h, int w, int d, bool full) {
  const float* acosT = acosTable();
  const int h4 = (h + 3) / 4 * 4;
  float* M2 = alignedArray<float>(d * h4);
  float* Gx = alignedArray<float>(d * h4);
  float* Gy = alignedArray<float>(d * h4);
  for (int x = 0; x < w; ++x) {
    for (int c = 0; c < d; ++c) {
      float* gx = Gx + c * h4;
      float* gy = Gy + c * h4;
      float* m2 = M2 + c * h4;
      grad1(I + size_t(c) * w * h + size_t(x) * h, gx, gy, h, w, x);
      for (int y = 0; y < h; ++y) m2[y] = gx[y] * gx[y] + gy[y] * gy[y];
      // Channel 0 was written straight to the start of M2, Gx and Gy, where the strongest gradient
      // so far is kept; later channels only compete with it.
      if (c == 0) continue;
      // The strongest channel supplies the gradient; ties keep the earlier one.
      for (int y = 0; y < h; ++y) {
        if (m2[y] > M2[y]) {
          M2[y] = m2[y];
          Gx[y] = gx[y];
          Gy[y] = gy[y];
        }
      }
    }
    float* mag = M + size_t(x) * h;
    // Exact square root, floored at 1e-10 so that flat areas keep a defined
    // orientation; the result is the same on every processor.
    for (int y = 0; y < h; ++y) mag[y] = std::max(std::sqrt(M2[y]), 1e-10f);
    // Without an orientation array only the magnitudes are computed.
    if (!O) continue;
    float* ori = O + size_t(x) * h;
    for (int y = 0; y < h; ++y) {
      float g = Gx[y] * (1.0f / mag[y]) * 1e4f;
      // Negating the cosine for a downward gradient turns its angle a into pi - a, and adding pi
      // gives the full-circle direction 2 pi - a. For Gx = 1, Gy = -1 the index is about -7071,
      // the table gives 3/4 pi and the result is 7/4 pi.
      if (std::signbit(Gy[y])) g = -g;
      ori[y] = acosT[int(g)];
      if (full && Gy[y] < 0) ori[y] += kPi;
    }
  }
  alFree(M2);
  alFree(Gx);
  alFree(Gy);
}

void gradQuantize(const float* O, const float* M, int* O0, float* M0, int n, int nb,
                  int orientBins, float norm, bool full) {
  const float orientScale = float(orientBins) / (full ? kTwoPi : kPi);
  const int wrap = orientBins * nb;
  for (int i = 0; i < n; ++i) {
    // Rounds to the nearest bin and stores it as the offset of that bin's plane. Angles in the
    // last half bin belong to bin 0: with 18 bins over the full circle, 6.2 becomes 17.76, rounds
    // to 18 and wraps to 0.
    int o0 = int(O[i] * orientScale + 0.5f) * nb;
    O0[i] = o0 >= wrap ? 0 : o0;
    M0[i] = M[i] * norm;
  }
}

void gradHist(float* M, float* O, float* H, int h, int w, int bin, int orientBins, int /*binMode*/,
              bool full) {
  // Pixels beyond the last whole cell are left out of the voting.
  const int hb = h / bin, wb = w / bin, h0 = hb * bin, w0 = wb * bin, nb = wb * hb;
  if (nb == 0) return;
  const float sInv = 1.0f / float(bin), norm = sInv / float(bin);
  // Position of the first pixel's centre in cells, measured from the first cell's centre. With bin
  // = 4 it is -0.375, and pixel 2 lies at 0.125: it gives 0.875 of its vote to cell 0 and 0.125 to
  // cell 1.
  const float init = 0.5f * sInv - 0.5f;
  int* O0 = alignedArray<int>(h);
  float* M0 = alignedArray<float>(h);
  float xb = init;
  for (int x = 0; x < w0; ++x, xb += sInv) {
    gradQuantize(O + size_t(x) * h, M + size_t(x) * h, O0, M0, h0, nb, orientBins, norm, full);
    const bool hasLeft = xb >= 0;
    // Conversion to int rounds towards zero, so a negative position needs its -1 set explicitly.
    const int xb0 = hasLeft ? int(xb) : -1;
    const bool hasRight = xb0 < wb - 1;
    const float xd = xb - float(xb0);
    auto vote = [&](int y, int cellX, int cellY, float weight) {
      H[O0[y] + cellX * hb + cellY] += weight * M0[y];
    };
    float yb = init;
    int y = 0;
    // Leading rows lie above the first cell centre: only the cells below vote.
    for (; y < std::min(bin / 2, h0); ++y, yb += sInv) {
      const float yd = yb + 1.0f;
      const float xyd = xd * yd;
      if (hasLeft) vote(y, xb0, 0, yd - xyd);
      if (hasRight) vote(y, xb0 + 1, 0, xyd);
    }
    for (; y < h0; ++y, yb += sInv) {
      const int yb0 = int(yb);
      // From here there is no cell below to vote for. The break keeps y and yb, so the last loop
      // goes on at the same row.
      if (yb0 >= hb - 1) break;
      const float yd = yb - float(yb0);
      const float xyd = xd * yd;
      if (hasLeft) {
        vote(y, xb0, yb0, 1.0f - xd - yd + xyd);
        vote(y, xb0, yb0 + 1, yd - xyd);
      }
      if (hasRight) {
        vote(y, xb0 + 1, yb0, xd - xyd);
        vote(y, xb0 + 1, yb0 + 1, xyd);
      }
    }
    // Final rows lie below the last cell centre: only the cells above vote.
    for (; y < h0; ++y, yb += sInv) {
      const int yb0 = int(yb);
      const float yd = yb - float(yb0);
      const float xyd = xd * yd;
      if (hasLeft) vote(y, xb0, yb0, 1.0f - xd - yd + xyd);
      if (hasRight) vote(y, xb0 + 1, yb0, xd - xyd);
    }
  }
  alFree(O0);
  alFree(M0);

  for (int o = 0; o < orientBins; ++o) {
    float* plane = H + size_t(o) * nb;
    // With bin = 4 a border cell gathers a weight of 3.5 along that axis where an inner one
    // gathers 4, hence the 8 / 7. In a grid of several cells each way, corners are raised once per
    // axis.
    for (int y = 0; y < hb; ++y) plane[y] *= kBoundaryGain;
    for (int x = 0; x < wb; ++x) plane[x * hb] *= kBoundaryGain;
    for (int y = 0; y < hb; ++y) plane[(wb - 1) * hb + y] *= kBoundaryGain;
    for (int x = 0; x < wb; ++x) plane[x * hb + hb - 1] *= kBoundaryGain;
  }
}

// Gives the inverse norm of the 2 x 2 cell block around each of the (hb + 1) * (wb + 1) grid
// points. The caller releases the array with std::free.
float* hogNormMatrix(float* H, int orientBins, int hb, int wb, int bin) {
  const int nb = wb * hb, hb1 = hb + 1;
  float* N = static_cast<float*>(std::calloc(size_t(hb1) * (wb + 1), sizeof(float)));
  if (nb == 0) return N;
  // Histogram values carry a factor 1 / bin^2, so their squares carry 1 / bin^4, and eps is scaled
  // alike. It also keeps the norm of an empty block finite.
  const float eps = 2.5e-5f / float(bin) / float(bin) / float(bin) / float(bin);
  std::vector<float> energy(nb, 0.0f);
  for (int o = 0; o < orientBins; ++o)
    for (int i = 0; i < nb; ++i) energy[i] += H[o * nb + i] * H[o * nb + i];

  // Grid point i covers the cells i - 1 and i, clamped so that border points
  // repeat their nearest interior block. Along a side of a single cell the
  // block shrinks to that cell, which keeps the norm finite.
  auto blockCells = [](int i, int cells, int& first, int& last) {
    if (cells < 2) {
      first = last = 0;
      return;
    }
    // With 5 cells, points 0 and 1 both use cells 0 and 1, and points 4 and 5 both use cells 3 and
    // 4.
    last = std::clamp(i, 1, cells - 1);
    first = last - 1;
  };
  for (int i = 0; i <= wb; ++i) {
    int x0, x1;
    blockCells(i, wb, x0, x1);
    for (int j = 0; j <= hb; ++j) {
      int y0, y1;
      blockCells(j, hb, y0, y1);
      float sum = 0.0f;
      for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y) sum += energy[x * hb + y];
      N[i * hb1 + j] = 1.0f / std::sqrt(sum + eps);
    }
  }
  return N;
}

// Type 1 adds a cell's four clipped values into one channel per orientation, so none exceeds 2 *
// clip. Any other type sums over the orientations instead and yields four channels, one per block.
void hogChannels(float* H, const float* R, const float* N, int hb, int wb, int orientBins,
                 float clip, int type) {
  const int nb = wb * hb, hb1 = hb + 1;
  for (int o = 0; o < orientBins; ++o) {
    for (int x = 0; x < wb; ++x) {
      const float* r = R + o * nb + x * hb;
      // The four blocks of cell (x, y): grid points (x+1, y+1), (x+1, y), (x, y+1), (x, y).
      const float* blocks[4] = {N + (x + 1) * hb1 + 1, N + (x + 1) * hb1, N + x * hb1 + 1,
                                N + x * hb1};
      for (int y = 0; y < hb; ++y) {
        for (int k = 0; k < 4; ++k) {
          const float t = std::min(clip, r[y] * blocks[k][y]);
          if (type == 1)
            H[o * nb + x * hb + y] += 0.5f * t;
          else
            H[k * nb + x * hb + y] += kTextureWeight * t;
        }
      }
    }
  }
}

void fhog(float* M, float* O, float* H, int h, int w, int cellPx, int orientBins, int binMode,
          float clip) {
  const int hb = h / cellPx, wb = w / cellPx, nb = hb * wb, orientPlanes = orientBins * nb;
  std::vector<float> R1(size_t(2) * orientPlanes, 0.0f), R2(orientPlanes);
  gradHist(M, O, R1.data(), h, w, cellPx, 2 * orientBins, binMode, true);
  // Planes orientBins apart hold opposite directions; adding them gives the unsigned histogram.
  // With 9 bins, planes 2 and 11 merge into plane 2.
  for (int i = 0; i < orientPlanes; ++i) R2[i] = R1[i] + R1[i + orientPlanes];
  float* N = hogNormMatrix(R2.data(), orientBins, hb, wb, cellPx);
  // Signed planes come first, then the unsigned ones, then the four block sums: 18 + 9 + 4 = 31
  // channels for 9 bins. All three share the norms taken from the unsigned histogram.
  hogChannels(H, R1.data(), N, hb, wb, 2 * orientBins, clip, 1);
  hogChannels(H + 2 * orientPlanes, R2.data(), N, hb, wb, orientBins, clip, 1);
  hogChannels(H + 3 * orientPlanes, R1.data(), N, hb, wb, 2 * orientBins, clip, 2);
  std::free(N);
}

std::vector<cv::Mat> FHoG::extract(const cv::Mat& img, int /*mode*/, int cell_px,
                                   int orient_bins, int bin_mode, float clip) {
  if (img.cols < 2 || img.rows < 2) {
    std::cerr << "I must be at least 2x2." << std::endl;
    return {};
  }
  const int h = img.rows, w = img.cols;
  // The rows of the transposed image are the columns of the column-major array.
  cv::Mat columns;
  cv::transpose(img, columns);
  std::vector<float> I(size_t(h) * w), M(I.size()), O(I.size());
  for (int x = 0; x < w; ++x) {
    const float* column = columns.ptr<float>(x);
    for (int y = 0; y < h; ++y) I[size_t(x) * h + y] = column[y] / 255.0f;
  }
  gradMag(I.data(), M.data(), O.data(), h, w, 1, true);

  const int hb = h / cell_px, wb = w / cell_px, nb = hb * wb;
  const int channels = 3 * orient_bins + 4;
  std::vector<float> H(size_t(channels + 1) * nb, 0.0f);
  fhog(M.data(), O.data(), H.data(), h, w, cell_px, orient_bins, bin_mode, clip);

  std::vector<cv::Mat> result;
  result.reserve(channels);
  for (int k = 0; k < channels; ++k) {
    cv::Mat plane;
    // The inner matrix only wraps the memory of H, with each cell column as a row; transposing
    // writes a plane of its own, which outlives H.
    cv::transpose(cv::Mat(wb, hb, CV_32F, H.data() + size_t(k) * nb), plane);
    result.push_back(plane);
  }
  return result;
}
