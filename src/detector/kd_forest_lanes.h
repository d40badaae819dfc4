#pragma once

// The column statistics of a k-d tree node's sampled rows, written once for
// any lane type S (detector/hesaff/lanes_sse2.h, lanes_avx2.h: F with +, -
// and *, floats, load and store). Each column is summed in row order with
// the operations of the serial sums, never fused, so every lane width gives
// the same bits. Like the lane types, this includes nothing that has code of
// its own.

namespace kd_forest_lanes {

// Columns summed this many vectors at a time, so that the sums stay in
// registers while the rows stream past.
constexpr int blockVectors = 8;

// means[k] = (the sum of rows[j][k] over the rows, in order) / count.
template <class S>
void columnMeans(const float* const* rows, int count, int cols, float* means)
{
    using F = typename S::F;
    constexpr int block = blockVectors * S::width;
    int k = 0;
    for (; k + block <= cols; k += block) {
        F sum[blockVectors];
        for (F& s : sum)
            s = S::floats(0.0f);
        for (int j = 0; j < count; ++j)
            for (int v = 0; v < blockVectors; ++v)
                sum[v] = sum[v] + S::load(rows[j] + k + v * S::width);
        for (int v = 0; v < blockVectors; ++v)
            S::store(means + k + v * S::width, sum[v]);
    }
    for (; k < cols; ++k) {
        float sum = 0.0f;
        for (int j = 0; j < count; ++j)
            sum += rows[j][k];
        means[k] = sum;
    }
    for (k = 0; k < cols; ++k)
        means[k] /= float(count);
}

// squares[k] = the sum of (rows[j][k] - means[k])^2 over the rows, in order.
template <class S>
void columnSquaredDeviations(const float* const* rows, int count, int cols, const float* means,
                             float* squares)
{
    using F = typename S::F;
    constexpr int block = blockVectors * S::width;
    int k = 0;
    for (; k + block <= cols; k += block) {
        F sum[blockVectors], mean[blockVectors];
        for (int v = 0; v < blockVectors; ++v) {
            sum[v] = S::floats(0.0f);
            mean[v] = S::load(means + k + v * S::width);
        }
        for (int j = 0; j < count; ++j)
            for (int v = 0; v < blockVectors; ++v) {
                const F d = S::load(rows[j] + k + v * S::width) - mean[v];
                sum[v] = sum[v] + d * d;
            }
        for (int v = 0; v < blockVectors; ++v)
            S::store(squares + k + v * S::width, sum[v]);
    }
    for (; k < cols; ++k) {
        float sum = 0.0f;
        for (int j = 0; j < count; ++j) {
            const float d = rows[j][k] - means[k];
            sum += d * d;
        }
        squares[k] = sum;
    }
}

} // namespace kd_forest_lanes
