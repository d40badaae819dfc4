#include "detector/hesaff/exact_atan.h"
#include "base/vector_builds.h"
#include "detector/hesaff/exact_atan_lanes.h"
#include "detector/hesaff/float_bits.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Atan2Row = void (*)(const float*, const float*, float*, int);
using AtanRow = void (*)(const float*, float*, int);

// Every build of the rows that this processor runs, the dispatching one first.
struct Rows {
    const char* name;
    Atan2Row atan2Row;
    AtanRow atanRow;
};

std::vector<Rows> rowsToCheck()
{
    std::vector<Rows> rows = {{"dispatched", exactAtan2, exactAtan}};
#if defined(__x86_64__)
    rows.push_back({"sse2", exact_atan::atan2RowSse2, exact_atan::atanRowSse2});
    if (avx2Usable())
        rows.push_back({"avx2", exact_atan::atan2RowAvx2, exact_atan::atanRowAvx2});
#endif
    return rows;
}

// Index of the first pair whose arctangent differs in any bit from the
// library's atan2f, or -1.
long firstAtan2Mismatch(Atan2Row row, const std::vector<float>& y, const std::vector<float>& x)
{
    std::vector<float> angle(y.size());
    row(y.data(), x.data(), angle.data(), int(y.size()));
    for (size_t i = 0; i < y.size(); ++i)
        if (bitsOf(angle[i]) != bitsOf(std::atan2(y[i], x[i])))
            return long(i);
    return -1;
}

long firstAtanMismatch(AtanRow row, const std::vector<float>& x)
{
    std::vector<float> angle(x.size());
    row(x.data(), angle.data(), int(x.size()));
    for (size_t i = 0; i < x.size(); ++i)
        if (bitsOf(angle[i]) != bitsOf(std::atan(x[i])))
            return long(i);
    return -1;
}

// Values at which the library's branches change, with their neighbours and
// their negatives: zeros, subnormals, the interval bounds of the reduction,
// the direct and the saturated ranges, the largest finite values, infinities
// and not-a-number with two payloads.
std::vector<float> hardValues()
{
    const uint32_t edges[] = {0x00000000, 0x00000001, 0x007fffff, 0x00800000, 0x31000000,
                              0x3ee00000, 0x3f000000, 0x3f300000, 0x3f800000, 0x3f980000,
                              0x3fc00000, 0x401c0000, 0x4c000000, 0x7f7fffff, 0x7f800000,
                              0x7fc00000, 0x7fa00001};
    std::vector<float> values;
    for (uint32_t edge : edges) {
        for (uint32_t bits : {edge - 1, edge, edge + 1}) {
            if (edge == 0 && bits != 0)
                continue; // 0 - 1 wraps
            values.push_back(floatOf(bits));
            values.push_back(floatOf(bits | 0x80000000u));
        }
    }
    return values;
}

TEST(ExactAtan, HardCasesHaveTheLibrarysBits)
{
    const std::vector<float> values = hardValues();

    std::vector<float> y, x;
    for (float a : values) {
        for (float b : values) {
            y.push_back(a);
            x.push_back(b);
        }
    }
    // Exponents 60 apart decide between the division and a fixed quotient.
    for (int gap = 58; gap <= 63; ++gap) {
        for (float base : {1.0f, 1.5f, 1.9999999f, 3e-10f}) {
            for (float sign : {1.0f, -1.0f}) {
                const float far = std::ldexp(base, gap);
                y.insert(y.end(), {far, sign, base * sign, far * sign});
                x.insert(x.end(), {sign * base, far, far * -sign, -base});
            }
        }
    }
    // Equal and opposite magnitudes.
    for (float v : {1e-30f, 0.3f, 1.0f, 7.0f, 255.0f, 3e30f}) {
        y.insert(y.end(), {v, v, -v, -v});
        x.insert(x.end(), {v, -v, v, -v});
    }
    for (const Rows& rows : rowsToCheck()) {
        const long atanMismatch = firstAtanMismatch(rows.atanRow, values);
        EXPECT_EQ(atanMismatch, -1) << rows.name << " atan(" << values[atanMismatch] << ")";
        const long mismatch = firstAtan2Mismatch(rows.atan2Row, y, x);
        EXPECT_EQ(mismatch, -1) << rows.name << " atan2(" << y[mismatch] << ", " << x[mismatch] << ")";
    }
}

TEST(ExactAtan, SweepsHaveTheLibrarysBits)
{
    // Every 997th float for the one-argument core.
    std::vector<float> spread;
    for (uint64_t bits = 0; bits <= 0xffffffffu; bits += 997)
        spread.push_back(floatOf(uint32_t(bits)));
    // Pairs of random bit patterns (every exponent), differences of patch
    // intensities as the descriptor's gradients are, and row lengths that
    // leave a partial group of lanes.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> intensity(0.0f, 255.0f);
    std::vector<float> pairY, pairX;
    for (int i = 0; i < 1000000; ++i) {
        pairY.push_back(floatOf(uint32_t(random())));
        pairX.push_back(floatOf(uint32_t(random())));
    }
    for (int i = 0; i < 1000000; ++i) {
        pairY.push_back(intensity(random) - intensity(random));
        pairX.push_back(i % 7 == 0 ? 0.0f : intensity(random) - intensity(random));
    }
    for (const Rows& rows : rowsToCheck()) {
        const long atanMismatch = firstAtanMismatch(rows.atanRow, spread);
        EXPECT_EQ(atanMismatch, -1) << rows.name << " atan(" << spread[atanMismatch] << ")";
        const long mismatch = firstAtan2Mismatch(rows.atan2Row, pairY, pairX);
        EXPECT_EQ(mismatch, -1) << rows.name << " atan2(" << pairY[mismatch] << ", " << pairX[mismatch] << ")";
        for (size_t n = 1; n <= 9; ++n) {
            const std::vector<float> tailY(pairY.end() - n, pairY.end());
            const std::vector<float> tailX(pairX.end() - n, pairX.end());
            EXPECT_EQ(firstAtan2Mismatch(rows.atan2Row, tailY, tailX), -1) << rows.name << " " << n;
        }
    }
}

} // namespace
