/*
 * Turns a square float patch into a histogram of gradient orientations over a grid of cells, kept
 * in vec. The constructor builds what depends on the settings alone: the circular weight mask and
 * the list of cells that a pixel feeds. Describing a patch then has a fixed order: normalise
 * intensities, fill gradMagnitude and gradAngle, pool them into vec, then scale, clip and quantise
 * vec in place. The next patch reuses the same storage, so vec must be read before it, and one
 * object serves one thread at a time.
 */
#include "detector/hesaff/sift_descriptor.h"

#include <algorithm>
#include <cmath>

#include <opencv2/core/hal/intrin.hpp>

#include "detector/hesaff/exact_atan.h"
#include "detector/hesaff/pyramid.h"

using sift_numbers::quantisationGain;
using sift_numbers::quantisationMax;
using sift_numbers::twoPi;

SIFTDescriptor::SIFTDescriptor(const SiftParams& parameters)
    : vec(parameters.gridSize * parameters.gridSize * parameters.angleBins, 0.0f)
    , par(parameters)
    , weightMask(parameters.patchSize, parameters.patchSize, CV_32F)
    , gradMagnitude(parameters.patchSize, parameters.patchSize, CV_32F)
    , gradAngle(parameters.patchSize, parameters.patchSize, CV_32F)
    , gradientX(parameters.patchSize)
    , gradientY(parameters.patchSize)
    , sampleWeight(parameters.patchSize)
    , sampleBin(parameters.patchSize)
    , sampleFraction(parameters.patchSize)
{
    computeCircularGaussMask(weightMask);
    precomputeBinsAndWeights();
}

// Copies of a cv::Mat share their pixels, so the matrices are cloned; otherwise two copies would
// write their gradients into the same storage. The vectors copy their contents by themselves.
SIFTDescriptor::SIFTDescriptor(const SIFTDescriptor& other)
    : vec(other.vec)
    , par(other.par)
    , weightMask(other.weightMask.clone())
    , gradMagnitude(other.gradMagnitude.clone())
    , gradAngle(other.gradAngle.clone())
    , binIndex(other.binIndex)
    , binWeight(other.binWeight)
    , cellShares(other.cellShares)
    , cellShareStart(other.cellShareStart)
    , gradientX(other.gradientX)
    , gradientY(other.gradientY)
    , sampleWeight(other.sampleWeight)
    , sampleBin(other.sampleBin)
    , sampleFraction(other.sampleFraction)
{
}

void SIFTDescriptor::precomputeBinsAndWeights()
{
    const int size = par.patchSize;
    // Pixel coordinates map to 0..gridSize + 1, so that the outer cells fade out towards the patch
    // edge. With 41 pixels and 4 cells the step is 5 / 40 = 0.125, and the cells peak at pixels 8,
    // 16, 24 and 32.
    const float step = float(par.gridSize + 1) / float((size / 2) * 2);
    binIndex.assign(2 * size, 0);
    binWeight.assign(2 * size, 0.0f);
    // A bin outside the grid moves to its edge and loses its weight.
    auto clampToGrid = [&](int& bin, float& weight) {
        if (bin < 0) {
            bin = 0;
            weight = 0;
        }
        if (bin >= par.gridSize) {
            bin = par.gridSize - 1;
            weight = 0;
        }
    };
    for (int i = 0; i < size; ++i) {
        // Linear split between two neighbouring cells: pixel 20 has p = 2.5 and gives cells 1 and
        // 2 half each. Pixel 4 has p = 0.5, so cell 0 gets 0.5 and the lower cell, -1, is clamped
        // to weight 0.
        const float p = step * i;
        int hi = int(p);
        int lo = hi - 1;
        float wHi = p - hi;
        float wLo = 1.0f - wHi;
        clampToGrid(lo, wLo);
        clampToGrid(hi, wHi);
        binIndex[i] = lo * par.angleBins;
        binIndex[i + size] = hi * par.angleBins;
        binWeight[i] = wLo;
        binWeight[i + size] = wHi;
    }

    // Per pixel, the (row bin, column bin) pairs lower-lower, lower-upper,
    // upper-lower, upper-upper whose weight product is positive: a zero
    // product never adds anything.
    cellShares.clear();
    // One entry more than there are pixels, so that the last pixel has an end too. Equal
    // neighbouring entries mean a pixel that feeds no cell, such as (0, 0).
    cellShareStart.assign(size * size + 1, 0);
    for (int i = 0; i < size; ++i) {
        for (int j = 0; j < size; ++j) {
            for (int r = 0; r < 2; ++r) {
                for (int c = 0; c < 2; ++c) {
                    // r and c pick the lower or the upper half of the tables. The indices already
                    // contain angleBins: with the default settings, row cell 1 and column cell 2
                    // give the offset 8 * 4 + 16 = 48.
                    const float weight = binWeight[i + r * size] * binWeight[j + c * size];
                    if (weight > 0)
                        cellShares.push_back(
                            {binIndex[i + r * size] * par.gridSize + binIndex[j + c * size], weight});
                }
            }
            cellShareStart[i * size + j + 1] = int(cellShares.size());
        }
    }
}

bool SIFTDescriptor::fits(const cv::Mat& patch) const
{
    return patch.type() == CV_32FC1 && patch.rows == par.patchSize && patch.cols == par.patchSize;
}

void SIFTDescriptor::computeSiftDescriptor(cv::Mat& patch)
{
    // A patch that does not fit stays untouched; describeNormalizedPatch() tests again and clears
    // vec for it.
    if (fits(patch)) {
        float mean, deviation;
        photometricallyNormalize(patch, weightMask, mean, deviation);
    }
    describeNormalizedPatch(patch);
}

void SIFTDescriptor::describeNormalizedPatch(const cv::Mat& patch)
{
    const int size = par.patchSize;
    if (!fits(patch)) {
        std::fill(vec.begin(), vec.end(), 0.0f);
        return;
    }

    // Central differences, one-sided on the first and last row and column.
    // The angle is kept only where the sampling weighs it, with the same test
    // as the sampling.
    float* gx = gradientX.data();
    float* gy = gradientY.data();
    for (int d = 0; d < size; ++d) {
        const float* row = patch.ptr<float>(d);
        // The differences are not divided by their distance: inner ones span two pixels, those at
        // the edges one.
        const float* up = patch.ptr<float>(std::max(d - 1, 0));
        const float* down = patch.ptr<float>(std::min(d + 1, size - 1));
        const float* mask = weightMask.ptr<float>(d);
        float* magnitude = gradMagnitude.ptr<float>(d);
        float* angle = gradAngle.ptr<float>(d);
        const auto gradientAt = [&](int j) {
            gx[j] = row[std::min(j + 1, size - 1)] - row[std::max(j - 1, 0)];
            gy[j] = down[j] - up[j];
            magnitude[j] = std::sqrt(gx[j] * gx[j] + gy[j] * gy[j]);
        };
        gradientAt(0);
        int j = 1;
        // A block reads columns j - 1 to j + 4, so j + 4 must lie inside the row. With 41 columns
        // the blocks cover 1 to 36, and gradientAt() takes 37 to 40 with its clamping.
        for (; j + 4 < size; j += 4) {
            const cv::v_float32x4 x = cv::v_load(row + j + 1) - cv::v_load(row + j - 1);
            const cv::v_float32x4 y = cv::v_load(down + j) - cv::v_load(up + j);
            cv::v_store(gx + j, x);
            cv::v_store(gy + j, y);
            cv::v_store(magnitude + j, cv::v_sqrt(x * x + y * y));
        }
        for (; j < size; ++j)
            gradientAt(j);
        // Angles only between the first and the last weighed pixel.
        int first = 0, end = size;
        // The negated test also treats a NaN product as unweighed, as samplePatch() does. In a row
        // without weighed pixels first meets end, and the arctangent gets a count of 0.
        while (first < end && !(mask[first] * magnitude[first] > 0))
            angle[first++] = 0.0f;
        while (end > first && !(mask[end - 1] * magnitude[end - 1] > 0))
            angle[--end] = 0.0f;
        exactAtan2(gy + first, gx + first, angle + first, end - first);
        for (j = first; j < end; ++j)
            if (!(mask[j] * magnitude[j] > 0))
                angle[j] = 0.0f;
    }
    sample();
}

// Adds to vec without clearing it, which weighHistogram() does first. A weighed pixel goes to up
// to four cells and, in each of them, to two neighbouring angle bins. With 8 bins an angle of -pi
// / 8 gives a = 7.5: half goes to bin 7 and half to bin 0, where the circle closes.
void SIFTDescriptor::samplePatch()
{
    // Locals, so that the writes into the histogram do not reload them.
    const int size = par.patchSize;
    const int bins = par.angleBins;
    const SiftCellShare* shares = cellShares.data();
    const int* shareStart = cellShareStart.data();
    float* histogram = vec.data();
    float* weight = sampleWeight.data();
    int* lowerBin = sampleBin.data();
    float* fraction = sampleFraction.data();
    const cv::v_float64x2 twoPiV = cv::v_setall_f64(twoPi);
    const cv::v_float64x2 binsV = cv::v_setall_f64(double(bins));
    const cv::v_int32x4 binsI = cv::v_setall_s32(bins);
    for (int i = 0; i < size; ++i) {
        const float* magnitude = gradMagnitude.ptr<float>(i);
        const float* angle = gradAngle.ptr<float>(i);
        const float* mask = weightMask.ptr<float>(i);

        // a = (angle + 2 pi) * bins / 2 pi in double, its whole part (below 2
        // bins for angles in [-pi, pi], folded here without a branch) and its
        // fraction: four pixels at a time, then the rest.
        int j = 0;
        for (; j + 4 <= size; j += 4) {
            const cv::v_float32x4 theta = cv::v_load(angle + j);
            const cv::v_float32x4 a = cv::v_cvt_f32((cv::v_cvt_f64(theta) + twoPiV) * binsV / twoPiV,
                                                    (cv::v_cvt_f64_high(theta) + twoPiV) * binsV / twoPiV);
            const cv::v_int32x4 whole = cv::v_trunc(a);
            cv::v_store(weight + j, cv::v_load(mask + j) * cv::v_load(magnitude + j));
            // The comparison gives all ones or zero per lane, so the AND yields bins or 0 to
            // subtract: with 8 bins, 10 becomes 2 and 7 stays 7.
            cv::v_store(lowerBin + j, whole - (binsI & (whole >= binsI)));
            cv::v_store(fraction + j, a - cv::v_cvt_f32(whole));
        }
        for (; j < size; ++j) {
            weight[j] = mask[j] * magnitude[j];
            // Skipped pixels keep old values in lowerBin and fraction; the same test in the loop
            // below stops them from being read.
            if (!(weight[j] > 0))
                continue;
            const float a = float((angle[j] + twoPi) * bins / twoPi);
            const int whole = int(a);
            lowerBin[j] = whole >= bins ? whole - bins : whole;
            fraction[j] = a - whole;
        }

        const int* rowStart = shareStart + i * size;
        for (j = 0; j < size; ++j) {
            const float g = weight[j];
            if (!(g > 0))
                continue; // adds nothing
            // Whole parts of 2 bins or more: the rest of the division.
            int o0 = lowerBin[j];
            if (o0 >= bins)
                o0 %= bins;
            const int o1 = o0 + 1 == bins ? 0 : o0 + 1;
            const float f = fraction[j];
            const float rest = 1.0f - f;
            float* lower = histogram + o0;
            float* upper = histogram + o1;
            // A share weight times g that underflows to zero adds +0 to a
            // value that is never -0: the same as skipping it.
            for (int k = rowStart[j]; k < rowStart[j + 1]; ++k) {
                const float w = shares[k].weight * g;
                lower[shares[k].offset] += w * rest;
                upper[shares[k].offset] += w * f;
            }
        }
    }
}

void SIFTDescriptor::normalize()
{
    float sum = 0.0f;
    for (float v : vec)
        sum += v * v;
    const float norm = std::sqrt(sum);
    // A patch without gradient keeps its all-zero descriptor.
    if (!(norm > 0))
        return;
    const float scale = 1.0f / norm;
    for (float& v : vec)
        v *= scale;
}

void SIFTDescriptor::weighHistogram()
{
    std::fill(vec.begin(), vec.end(), 0.0f);
    samplePatch();
    normalize();

    bool clipped = false;
    for (float& v : vec) {
        if (v > par.clipValue) {
            v = par.clipValue;
            clipped = true;
        }
    }
    // Clipping shortens the vector, so its length is restored; unclipped, it has been scaled
    // already. Values can end above clipValue again: a single filled bin goes from 1 to 0.2 and
    // back to 1.
    if (clipped)
        normalize();
}

void SIFTDescriptor::quantize()
{
    // The cast drops the fraction before the cap applies. vec stays a float vector but holds whole
    // numbers from here on.
    for (float& v : vec)
        v = float(std::min(int(v * quantisationGain), quantisationMax));
}

void SIFTDescriptor::sample()
{
    weighHistogram();
    quantize();
}
