// Built with AVX2 enabled (and fused multiply-adds off); called only where
// the processor has AVX2.
#include <immintrin.h>

#include "detector/hesaff/exact_atan_lanes.h"

namespace exact_atan {
namespace {

// Eight lanes; __m256 has the arithmetic operators of a vector type.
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
    static I sub(I a, I b) { return _mm256_sub_epi32(a, b); }
    static I andBits(I a, I b) { return _mm256_and_si256(a, b); }
    static I orBits(I a, I b) { return _mm256_or_si256(a, b); }
    static I xorBits(I a, I b) { return _mm256_xor_si256(a, b); }
    static I less(I a, I b) { return _mm256_cmpgt_epi32(b, a); }
    static I greater(I a, I b) { return _mm256_cmpgt_epi32(a, b); }
    static I equal(I a, I b) { return _mm256_cmpeq_epi32(a, b); }
    static I shiftRight23(I a) { return _mm256_srai_epi32(a, 23); }
    static F select(I mask, F ifSet, F ifClear) { return _mm256_blendv_ps(ifClear, ifSet, fromBits(mask)); }
    static bool any(I mask) { return _mm256_movemask_ps(fromBits(mask)) != 0; }
    static F lookup(const float* table, I index)
    {
        const F entries = _mm256_setr_ps(table[0], table[1], table[2], table[3], table[4], 0, 0, 0);
        return _mm256_permutevar8x32_ps(entries, index);
    }
};

} // namespace

void atan2RowAvx2(const float* y, const float* x, float* angle, int n)
{
    atan2Row<Avx2Lanes>(y, x, angle, n);
}

void atanRowAvx2(const float* x, float* angle, int n)
{
    atanRow<Avx2Lanes>(x, angle, n);
}

} // namespace exact_atan
