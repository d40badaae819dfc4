#pragma once

// The numbers of the patch normalisation and of the SIFT description, and
// the descriptor's tables in plain arrays: what the serial description and
// its vector builds share. Nothing here has code, so that the AVX2 build may
// include it.

namespace patch_normalisation {

// Patches are mapped to this mean and deviation, clamped to 0..255.
constexpr float targetMean = 128.0f;
constexpr float targetDeviation = 50.0f;
// Deviations below this leave the patch as it is.
constexpr double leastDeviation = 1e-4;

} // namespace patch_normalisation

namespace sift_numbers {

constexpr double twoPi = 6.283185307179586;
// Quantisation gain: a normalised and clipped value times 512, capped at 255.
constexpr float quantisationGain = 512.0f;
constexpr int quantisationMax = 255;

} // namespace sift_numbers

// One cell that a patch pixel feeds: the histogram offset of the cell and the
// product of the pixel's row and column weights for it.
struct SiftCellShare {
    int offset;
    float weight;
};

// A pixel whose weight is positive, and the pixels of its central
// differences, one-sided on the first and last row and column (all as
// indices row * patchSize + column).
struct SiftWeighedPixel {
    int pixel;
    int left, right, up, down;
};

// A descriptor's settings and tables, borrowed from it.
struct SiftLayout {
    int patchSize;
    int angleBins;
    int histogramSize; // cells times angle bins
    float clipValue;
    // A float deviation is below patch_normalisation::leastDeviation exactly
    // when it is below this float.
    float leastDeviationBound;
    const float* weightMask; // patchSize^2 weights, row by row
    // The pixels whose weight is positive, in pixel order: the only ones
    // that count in the intensity statistics and the histograms.
    const SiftWeighedPixel* weighedPixels;
    int weighedCount;
    // Pixel p feeds cellShares[cellShareStart[p]] up to the next start.
    const SiftCellShare* cellShares;
    const int* cellShareStart;
};
