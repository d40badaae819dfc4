#pragma once

// The SIFT description of several patches at once, one patch per vector
// lane, written once for any lane type S (lanes_sse2.h, lanes_avx2.h; besides
// what the exact arctangents use, S provides add, minInts, storeInts,
// lessFloats, greaterFloats, sqrt, truncate, toFloats and scaledInDouble).
// Like exact_atan_lanes.h, it includes nothing that has code of its own.
//
// Every lane runs the operations of the serial description (SIFTDescriptor
// with photometricallyNormalize) on its own patch, in the same order, so it
// gets the same bits. The histograms differ in one way only: a pixel adds to
// all angle bins of a cell in every lane, +0 to the bins other than the
// lane's two, and +0 where the lane's gradient weight is 0, where the serial
// description adds nothing. A histogram value is a sum of products of
// non-negative factors, never -0, so adding +0 leaves it as it is; each bin
// still gets its non-zero additions in pixel order, at most one per pixel
// (the shares of a pixel go to different cells, and its two angle bins
// differ).

#include "detector/hesaff/exact_atan_lanes.h"
#include "detector/hesaff/paired_lanes.h"
#include "detector/hesaff/sift_layout.h"

namespace sift_lanes {

// The angle bins the lanes are built for.
constexpr int angleBins = 8;

// Maps the patches to the target mean and deviation where their deviation is
// large enough, as photometricallyNormalize does each alone. values: pixel p
// of lane k at p * width + k.
template <class S>
EXACT_ATAN_INLINE void normalizeIntensities(const SiftLayout& layout, float* values)
{
    using F = typename S::F;
    using I = typename S::I;
    constexpr int width = S::width;
    if (layout.weighedCount == 0)
        return; // no statistics: the patches stay as they are
    const F zero = S::floats(0.0f);
    F sum = zero;
    for (int m = 0; m < layout.weighedCount; ++m)
        sum = sum + S::load(values + layout.weighedPixels[m].pixel * width);
    const F count = S::floats(float(layout.weighedCount));
    const F mean = sum / count;
    F squares = zero;
    for (int m = 0; m < layout.weighedCount; ++m) {
        const F difference = mean - S::load(values + layout.weighedPixels[m].pixel * width);
        squares = squares + difference * difference;
    }
    const F deviation = S::sqrt(squares / count);
    const I kept = S::lessFloats(deviation, S::floats(layout.leastDeviationBound));
    const F gain = S::floats(patch_normalisation::targetDeviation) / deviation;
    const F target = S::floats(patch_normalisation::targetMean);
    const F highest = S::floats(255.0f);
    const int pixels = layout.patchSize * layout.patchSize;
    for (int p = 0; p < pixels; ++p) {
        const F value = S::load(values + p * width);
        // As std::clamp: the value itself unless it compares below or above.
        const F mapped = (value - mean) * gain + target;
        const F clamped = S::select(S::lessFloats(mapped, zero), zero,
                                    S::select(S::lessFloats(highest, mapped), highest, mapped));
        S::store(values + p * width, S::select(kept, value, clamped));
    }
}

// Pixels whose angles are taken one after the other before their shares are
// added: the arctangents of a block do not wait for each other.
constexpr int blockPixels = 16;

// Adds every weighed pixel's gradient to the histograms (bin b of lane k at
// b * width + k), in pixel order.
template <class S>
EXACT_ATAN_INLINE void sampleGradients(const SiftLayout& layout, const float* values, float* histogram)
{
    using F = typename S::F;
    using I = typename S::I;
    constexpr int width = S::width;
    const F zero = S::floats(0.0f);
    const F one = S::floats(1.0f);
    const I bins = S::ints(angleBins);
    float blockX[blockPixels * width];
    float blockY[blockPixels * width];
    float blockWeight[blockPixels * width];
    float blockFraction[blockPixels * width];
    int blockLower[blockPixels * width];
    // The angle's position among the bins, in double, its whole part (below 2
    // bins for angles in [-pi, pi], folded once) and fraction.
    const auto placeAngle = [&](int n, const F& angle) {
        const F position = S::scaledInDouble(angle, sift_numbers::twoPi, double(angleBins), sift_numbers::twoPi);
        const I whole = S::truncate(position);
        S::storeInts(blockLower + n * width, S::sub(whole, S::andBits(bins, S::greater(whole, S::ints(angleBins - 1)))));
        S::store(blockFraction + n * width, position - S::toFloats(whole));
    };
    for (int first = 0; first < layout.weighedCount; first += blockPixels) {
        const int count = layout.weighedCount - first < blockPixels ? layout.weighedCount - first : blockPixels;
        for (int n = 0; n < count; ++n) {
            const SiftWeighedPixel& pixel = layout.weighedPixels[first + n];
            const F gx = S::load(values + pixel.right * width) - S::load(values + pixel.left * width);
            const F gy = S::load(values + pixel.down * width) - S::load(values + pixel.up * width);
            const F magnitude = S::sqrt(gx * gx + gy * gy);
            S::store(blockWeight + n * width, S::floats(layout.weightMask[pixel.pixel]) * magnitude);
            S::store(blockX + n * width, gx);
            S::store(blockY + n * width, gy);
        }
        // Four pixels' arctangents at a time, as four chains that the
        // processor runs beside each other (one alone mostly waits on its own
        // results); a short last group repeats its first pixel.
        using Four = PairedLanes<PairedLanes<S>>;
        for (int n = 0; n < count; n += 4) {
            int member[4];
            for (int j = 0; j < 4; ++j)
                member[j] = n + j < count ? n + j : n;
            const auto gather = [&](const float* block) {
                return typename Four::F{{S::load(block + member[0] * width), S::load(block + member[1] * width)},
                                        {S::load(block + member[2] * width), S::load(block + member[3] * width)}};
            };
            const typename Four::F angle = exact_atan::atan2Lanes<Four>(gather(blockY), gather(blockX));
            const F angles[4] = {angle.low.low, angle.low.high, angle.high.low, angle.high.high};
            for (int j = 0; j < 4 && n + j < count; ++j)
                placeAngle(n + j, angles[j]);
        }
        for (int n = 0; n < count; ++n) {
            const int p = layout.weighedPixels[first + n].pixel;
            const F weight = S::load(blockWeight + n * width);
            const I lower = S::loadInts(blockLower + n * width);
            const F fraction = S::load(blockFraction + n * width);
            const F rest = one - fraction;
            // Per bin, the share of the lanes whose lower bin it is, or whose
            // upper bin (the next one, cyclically) it is, or 0.
            F share[angleBins];
            I below = S::equal(lower, S::ints(angleBins - 1));
            for (int b = 0; b < angleBins; ++b) {
                const I here = S::equal(lower, S::ints(b));
                share[b] = S::select(here, rest, S::select(below, fraction, zero));
                below = here;
            }
            for (int k = layout.cellShareStart[p]; k < layout.cellShareStart[p + 1]; ++k) {
                const F w = S::floats(layout.cellShares[k].weight) * weight;
                float* cell = histogram + layout.cellShares[k].offset * width;
                for (int b = 0; b < angleBins; ++b)
                    S::store(cell + b * width, S::load(cell + b * width) + w * share[b]);
            }
        }
    }
}

// Scales the histograms of the active lanes to unit length, except those of
// length 0.
template <class S>
EXACT_ATAN_INLINE void normalizeHistograms(const SiftLayout& layout, float* histogram,
                                           const typename S::I& active)
{
    using F = typename S::F;
    constexpr int width = S::width;
    F sum = S::floats(0.0f);
    for (int b = 0; b < layout.histogramSize; ++b) {
        const F value = S::load(histogram + b * width);
        sum = sum + value * value;
    }
    const F norm = S::sqrt(sum);
    const typename S::I scaled = S::andBits(active, S::greaterFloats(norm, S::floats(0.0f)));
    const F scale = S::floats(1.0f) / norm;
    for (int b = 0; b < layout.histogramSize; ++b) {
        const F value = S::load(histogram + b * width);
        S::store(histogram + b * width, S::select(scaled, value * scale, value));
    }
}

// Describes S::width patches (patchSize^2 floats each, row by row) into
// descriptors[k] (histogramSize values each). work: (patchSize^2 +
// histogramSize) * S::width floats.
template <class S>
void describeLanes(const SiftLayout& layout, const float* const* patches, unsigned char* const* descriptors,
                   float* work)
{
    using F = typename S::F;
    using I = typename S::I;
    constexpr int width = S::width;
    const int pixels = layout.patchSize * layout.patchSize;
    float* values = work;
    float* histogram = work + pixels * width;
    for (int p = 0; p < pixels; ++p)
        for (int k = 0; k < width; ++k)
            values[p * width + k] = patches[k][p];
    normalizeIntensities<S>(layout, values);

    for (int b = 0; b < layout.histogramSize; ++b)
        S::store(histogram + b * width, S::floats(0.0f));
    sampleGradients<S>(layout, values, histogram);

    const I everyLane = S::ints(-1);
    normalizeHistograms<S>(layout, histogram, everyLane);
    const F clip = S::floats(layout.clipValue);
    I clipped = S::ints(0);
    for (int b = 0; b < layout.histogramSize; ++b) {
        const F value = S::load(histogram + b * width);
        const I above = S::greaterFloats(value, clip);
        clipped = S::orBits(clipped, above);
        S::store(histogram + b * width, S::select(above, clip, value));
    }
    if (S::any(clipped))
        normalizeHistograms<S>(layout, histogram, clipped);

    const F gain = S::floats(sift_numbers::quantisationGain);
    const I highest = S::ints(sift_numbers::quantisationMax);
    int quantised[width];
    for (int b = 0; b < layout.histogramSize; ++b) {
        S::storeInts(quantised, S::minInts(S::truncate(S::load(histogram + b * width) * gain), highest));
        for (int k = 0; k < width; ++k)
            descriptors[k][b] = static_cast<unsigned char>(quantised[k]);
    }
}

} // namespace sift_lanes

namespace sift_lanes {

// The builds per instruction set (x86-64 only): four lanes, and eight where
// avx2Usable().
void describeLanesSse2(const SiftLayout& layout, const float* const* patches, unsigned char* const* descriptors,
                       float* work);
void describeLanesAvx2(const SiftLayout& layout, const float* const* patches, unsigned char* const* descriptors,
                       float* work);

} // namespace sift_lanes
