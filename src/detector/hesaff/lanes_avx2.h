#pragma once

// Eight float lanes of AVX2: the lane type of the vector templates
// (exact_atan_lanes.h, sift_lanes.h) in the files built with AVX2 enabled
// and fused multiply-adds off, whose code runs only where avx2Usable(). It
// lives in each such file's own unnamed namespace, and nothing here includes
// a header with code of its own, so that no AVX2 instruction can reach a
// function that other files share at link time.

#include <immintrin.h>

namespace {

// __m256 and __m256d have the arithmetic operators of vector types.
struct Avx2Lanes {
    using F = __m256;
    using I = __m256i;
    static constexpr int width = 8;

    static F floats(float value) { return _mm256_set1_ps(value); }
    static I ints(int value) { return _mm256_set1_epi32(value); }
    static I bits(F value) { return _mm256_castps_si256(value); }
    static F fromBits(I value) { return _mm256_castsi256_ps(value); }
    static F load(const float* values) { return _mm256_loadu_ps(values); }
    static void store(float* values, F value) { _mm256_storeu_ps(values, value); }
    static I loadInts(const int* values) { return _mm256_loadu_si256(reinterpret_cast<const I*>(values)); }
    static void storeInts(int* values, I value) { _mm256_storeu_si256(reinterpret_cast<I*>(values), value); }
    static I add(I a, I b) { return _mm256_add_epi32(a, b); }
    static I sub(I a, I b) { return _mm256_sub_epi32(a, b); }
    static I andBits(I a, I b) { return _mm256_and_si256(a, b); }
    static I orBits(I a, I b) { return _mm256_or_si256(a, b); }
    static I xorBits(I a, I b) { return _mm256_xor_si256(a, b); }
    static I less(I a, I b) { return _mm256_cmpgt_epi32(b, a); }
    static I greater(I a, I b) { return _mm256_cmpgt_epi32(a, b); }
    static I equal(I a, I b) { return _mm256_cmpeq_epi32(a, b); }
    static I minInts(I a, I b) { return _mm256_min_epi32(a, b); }
    static I shiftRight23(I a) { return _mm256_srai_epi32(a, 23); }
    static I lessFloats(F a, F b) { return bits(_mm256_cmp_ps(a, b, _CMP_LT_OQ)); }
    static I greaterFloats(F a, F b) { return bits(_mm256_cmp_ps(a, b, _CMP_GT_OQ)); }
    static F sqrt(F value) { return _mm256_sqrt_ps(value); }
    static I truncate(F value) { return _mm256_cvttps_epi32(value); }
    static F toFloats(I value) { return _mm256_cvtepi32_ps(value); }
    // float((double(x) + shift) * gain / divisor), lane by lane.
    static F scaledInDouble(F x, double shift, double gain, double divisor)
    {
        const __m256d shiftV = _mm256_set1_pd(shift);
        const __m256d gainV = _mm256_set1_pd(gain);
        const __m256d divisorV = _mm256_set1_pd(divisor);
        const __m256d low = (_mm256_cvtps_pd(_mm256_castps256_ps128(x)) + shiftV) * gainV / divisorV;
        const __m256d high = (_mm256_cvtps_pd(_mm256_extractf128_ps(x, 1)) + shiftV) * gainV / divisorV;
        return _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low));
    }
    static F select(I mask, F ifSet, F ifClear) { return _mm256_blendv_ps(ifClear, ifSet, fromBits(mask)); }
    static bool any(I mask) { return _mm256_movemask_ps(fromBits(mask)) != 0; }
    static F lookup(const float* table, I index)
    {
        const F entries = _mm256_setr_ps(table[0], table[1], table[2], table[3], table[4], 0, 0, 0);
        return _mm256_permutevar8x32_ps(entries, index);
    }
};

} // namespace
