#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "detector/hesaff/sift_layout.h"

struct SiftParams {
    int gridSize = 4;      // spatial bins per side
    int angleBins = 8;
    float clipValue = 0.2f;
    int patchSize = 41;
};

// SIFT descriptor of an upright square patch: gradient orientations weighted
// by a circular Gaussian, pooled into gridSize^2 cells of angleBins bins,
// normalised, clipped, normalised again and quantised to 0..255.
class SIFTDescriptor {
public:
    explicit SIFTDescriptor(const SiftParams& par = SiftParams());
    // A copy has working storage of its own, so that copies can describe
    // patches on different threads at once.
    SIFTDescriptor(const SIFTDescriptor& other);
    SIFTDescriptor& operator=(const SIFTDescriptor&) = delete;

    // Normalises patch (patchSize x patchSize, CV_32F) in place and fills vec.
    // A patch of another shape gives an all-zero descriptor.
    void computeSiftDescriptor(cv::Mat& patch);
    // The same for a patch that photometricallyNormalize has already mapped
    // with weightMask.
    void describeNormalizedPatch(const cv::Mat& patch);
    bool fits(const cv::Mat& patch) const;

    void precomputeBinsAndWeights();
    void samplePatch();
    void normalize();
    // vec from the gradients: weighHistogram(), then quantize().
    void sample();
    // The histogram normalised, clipped and normalised again.
    void weighHistogram();
    void quantize();

    // Index (row cell * gridSize + column cell) * angleBins + angle bin.
    std::vector<float> vec;
    SiftParams par;
    cv::Mat weightMask;
    cv::Mat gradMagnitude;
    cv::Mat gradAngle; // radians in [-pi, pi]; 0 where weight times magnitude is 0
    // Per patch coordinate, the lower cell (first half) and the upper cell
    // (second half), already multiplied by angleBins, and their weights.
    std::vector<int> binIndex;
    std::vector<float> binWeight;

    // The same tables per pixel: for pixel (i, j), entries cellShareStart[i *
    // patchSize + j] up to the next start hold the cells it feeds with a
    // positive weight.
    std::vector<SiftCellShare> cellShares;
    std::vector<int> cellShareStart;
    // Working rows, patchSize values each: the gradient components of a patch
    // row, and per pixel of a row its weighted magnitude, its lower angle bin
    // (folded once) and the fraction that goes to the next bin.
    std::vector<float> gradientX;
    std::vector<float> gradientY;
    std::vector<float> sampleWeight;
    std::vector<int> sampleBin;
    std::vector<float> sampleFraction;
};
