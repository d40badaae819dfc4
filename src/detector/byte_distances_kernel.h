#pragma once

// The squared distances of rows of 16-bit integers, written once for the
// builds of byte_distances.cpp: the baseline one and, on x86-64, one with
// AVX2 enabled, whose code runs only where avx2Usable(). It lives in each
// such file's own unnamed namespace and includes nothing that has code of
// its own, so that no AVX2 instruction can reach a function that other files
// share at link time.

#include <cstdint>

namespace {

// Values from 0 to 255: a difference fits 16 bits, and the sum of products of
// 16-bit pairs is what the processor's multiply-add of pairs makes.
inline int squaredRowDistance(const int16_t* a, const int16_t* b, int cols)
{
    int sum = 0;
    for (int k = 0; k < cols; ++k) {
        const int16_t d = int16_t(a[k] - b[k]);
        sum += d * d;
    }
    return sum;
}

// distances[i * bRows + j], from rows of `cols` values, aStep and bStep
// values apart.
inline void squaredDistanceTable(const int16_t* a, int aRows, long aStep, const int16_t* b, int bRows,
                                 long bStep, int cols, float* distances)
{
    for (int i = 0; i < aRows; ++i)
        for (int j = 0; j < bRows; ++j)
            distances[long(i) * bRows + j] = float(squaredRowDistance(a + i * aStep, b + j * bStep, cols));
}

} // namespace
