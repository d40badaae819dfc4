// Built with AVX2 enabled (and fused multiply-adds off); called only where
// the processor has AVX2.
#include <immintrin.h>

#include "detector/hesaff/row_blend.h"

namespace pyramid_lanes {

void blendColumnsAvx2(const float* in, int imageCols, const int* x0, const float* fx, const float* insideX,
                      int cols, float* out)
{
    const __m256 one = _mm256_set1_ps(1.0f);
    int col = 0;
    for (; col + 8 <= cols; col += 8) {
        // Eight columns whose samples are inside and lie within eight pixels
        // of the first (a sampling step below one, as a patch that enlarges
        // its region has) take their two neighbours from two loads, each
        // lane picking its own pixel.
        const int first = x0[col];
        const bool inside = insideX[col] != 0.0f && insideX[col + 7] != 0.0f;
        const int span = x0[col + 7] - first;
        if (inside && span >= 0 && span < 8 && first + 9 <= imageCols) {
            const __m256i columns = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x0 + col));
            const __m256i lane = _mm256_sub_epi32(columns, _mm256_set1_epi32(first));
            const __m256 left = _mm256_permutevar8x32_ps(_mm256_loadu_ps(in + first), lane);
            const __m256 right = _mm256_permutevar8x32_ps(_mm256_loadu_ps(in + first + 1), lane);
            const __m256 share = _mm256_loadu_ps(fx + col);
            _mm256_storeu_ps(out + col, _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(one, share), left),
                                                      _mm256_mul_ps(share, right)));
            continue;
        }
        for (int c = col; c < col + 8; ++c)
            out[c] = blendedColumn(in, x0, fx, insideX, c);
    }
    for (; col < cols; ++col)
        out[col] = blendedColumn(in, x0, fx, insideX, col);
}

} // namespace pyramid_lanes
