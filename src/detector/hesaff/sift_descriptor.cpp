#include "detector/hesaff/sift_descriptor.h"

#include <algorithm>
#include <cmath>

#include "detector/hesaff/pyramid.h"

namespace {

constexpr double twoPi = 6.283185307179586;
// Quantisation gain: a normalised and clipped value times 512, capped at 255.
constexpr float quantisationGain = 512.0f;
constexpr int quantisationMax = 255;

} // namespace

SIFTDescriptor::SIFTDescriptor(const SiftParams& parameters)
    : vec(parameters.gridSize * parameters.gridSize * parameters.angleBins, 0.0f)
    , par(parameters)
    , weightMask(parameters.patchSize, parameters.patchSize, CV_32F)
    , gradMagnitude(parameters.patchSize, parameters.patchSize, CV_32F)
    , gradAngle(parameters.patchSize, parameters.patchSize, CV_32F)
{
    computeCircularGaussMask(weightMask);
    precomputeBinsAndWeights();
}

void SIFTDescriptor::precomputeBinsAndWeights()
{
    const int size = par.patchSize;
    const float step = float(par.gridSize + 1) / float((size / 2) * 2);
    binIndex.assign(2 * size, 0);
    binWeight.assign(2 * size, 0.0f);
    for (int i = 0; i < size; ++i) {
        const float p = step * i;
        int hi = int(p);
        int lo = hi - 1;
        float wHi = p - hi;
        float wLo = 1.0f - wHi;
        if (lo < 0) {
            lo = 0;
            wLo = 0;
        }
        if (lo >= par.gridSize) {
            lo = par.gridSize - 1;
            wLo = 0;
        }
        if (hi < 0) {
            hi = 0;
            wHi = 0;
        }
        if (hi >= par.gridSize) {
            hi = par.gridSize - 1;
            wHi = 0;
        }
        binIndex[i] = lo * par.angleBins;
        binIndex[i + size] = hi * par.angleBins;
        binWeight[i] = wLo;
        binWeight[i + size] = wHi;
    }
}

void SIFTDescriptor::computeSiftDescriptor(cv::Mat& patch)
{
    const int size = par.patchSize;
    if (patch.type() != CV_32FC1 || patch.rows != size || patch.cols != size) {
        std::fill(vec.begin(), vec.end(), 0.0f);
        return;
    }
    float mean, deviation;
    photometricallyNormalize(patch, weightMask, mean, deviation);

    // Central differences, one-sided on the first and last row and column.
    for (int d = 0; d < size; ++d) {
        const float* row = patch.ptr<float>(d);
        const float* up = patch.ptr<float>(std::max(d - 1, 0));
        const float* down = patch.ptr<float>(std::min(d + 1, size - 1));
        const float* mask = weightMask.ptr<float>(d);
        float* magnitude = gradMagnitude.ptr<float>(d);
        float* angle = gradAngle.ptr<float>(d);
        for (int j = 0; j < size; ++j) {
            const int left = std::max(j - 1, 0);
            const int right = std::min(j + 1, size - 1);
            const float gx = row[right] - row[left];
            const float gy = down[j] - up[j];
            magnitude[j] = std::sqrt(gx * gx + gy * gy);
            // The angle is the costly part, and outside the disc it never counts.
            angle[j] = mask[j] > 0 ? std::atan2(gy, gx) : 0.0f;
        }
    }
    sample();
}

void SIFTDescriptor::samplePatch()
{
    // Locals, so that the writes into the histogram do not reload them.
    const int size = par.patchSize;
    const int bins = par.angleBins;
    const int grid = par.gridSize;
    const int* lowerBin = binIndex.data();
    const int* upperBin = lowerBin + size;
    const float* lowerWeight = binWeight.data();
    const float* upperWeight = lowerWeight + size;
    float* histogram = vec.data();
    for (int i = 0; i < size; ++i) {
        const float* magnitude = gradMagnitude.ptr<float>(i);
        const float* angle = gradAngle.ptr<float>(i);
        const float* mask = weightMask.ptr<float>(i);
        const int rowBins[2] = {lowerBin[i], upperBin[i]};
        const float rowWeights[2] = {lowerWeight[i], upperWeight[i]};
        for (int j = 0; j < size; ++j) {
            const float g = mask[j] * magnitude[j];
            if (!(g > 0))
                continue; // adds nothing
            const float a = float((angle[j] + twoPi) * bins / twoPi);
            const int whole = int(a);
            // whole is not negative: the same as whole % bins, without a division.
            int o0 = whole;
            while (o0 >= bins)
                o0 -= bins;
            const int o1 = o0 + 1 == bins ? 0 : o0 + 1;
            const float f = a - whole;
            const int colBins[2] = {lowerBin[j], upperBin[j]};
            const float colWeights[2] = {lowerWeight[j], upperWeight[j]};
            for (int r = 0; r < 2; ++r) {
                for (int c = 0; c < 2; ++c) {
                    const float w = rowWeights[r] * colWeights[c] * g;
                    if (w > 0) {
                        float* cell = histogram + rowBins[r] * grid + colBins[c];
                        cell[o0] += w * (1.0f - f);
                        cell[o1] += w * f;
                    }
                }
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

void SIFTDescriptor::sample()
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
    if (clipped)
        normalize();

    for (float& v : vec)
        v = float(std::min(int(v * quantisationGain), quantisationMax));
}
