// Built with AVX2 enabled (and fused multiply-adds off); called only where
// the processor has it.
#include <immintrin.h>

#include <cstddef>

namespace freak_lanes {

namespace {

// The integral of a 32-bit integral image up to (x, y) in each lane, with
// the operations of the serial areaUpTo in each.
inline __m256d areasUpTo(const int* integral, std::ptrdiff_t step, int lastX0, int lastY0, __m256d x,
                         __m256d y)
{
    // Truncation equals rounding down because the caller admits only patterns lying wholly inside
    // the image, so x and y are never negative. The clamp keeps x0 + 1 within the row: with 641
    // columns, x = 640 gives x0 = 639 and fx = 1, putting the full weight on column 640.
    const __m128i x0 = _mm_min_epi32(_mm256_cvttpd_epi32(x), _mm_set1_epi32(lastX0));
    const __m128i y0 = _mm_min_epi32(_mm256_cvttpd_epi32(y), _mm_set1_epi32(lastY0));
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d fx = _mm256_sub_pd(x, _mm256_cvtepi32_pd(x0));
    const __m256d fy = _mm256_sub_pd(y, _mm256_cvtepi32_pd(y0));
    // The lanes may fall in different rows, so their corners are fetched one by one; the aligned
    // stores and loads need these 16-byte boundaries.
    alignas(16) int xs[4], ys[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(xs), x0);
    _mm_store_si128(reinterpret_cast<__m128i*>(ys), y0);
    alignas(16) int topLeft[4], topRight[4], bottomLeft[4], bottomRight[4];
    for (int k = 0; k < 4; ++k) {
        // `step` counts ints, not bytes.
        const int* top = integral + ys[k] * step + xs[k];
        const int* bottom = top + step;
        topLeft[k] = top[0];
        topRight[k] = top[1];
        bottomLeft[k] = bottom[0];
        bottomRight[k] = bottom[1];
    }
    const auto load = [](const int* values) {
        return _mm256_cvtepi32_pd(_mm_load_si128(reinterpret_cast<const __m128i*>(values)));
    };
    const __m256d restX = _mm256_sub_pd(one, fx);
    const __m256d upper =
        _mm256_add_pd(_mm256_mul_pd(restX, load(topLeft)), _mm256_mul_pd(fx, load(topRight)));
    const __m256d lower =
        _mm256_add_pd(_mm256_mul_pd(restX, load(bottomLeft)), _mm256_mul_pd(fx, load(bottomRight)));
    // Keep this order of operations: regrouping could change the last bits, and with them a
    // comparison of two nearly equal means.
    return _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(one, fy), upper), _mm256_mul_pd(fy, lower));
}

} // namespace

// The result is also the index at which the caller's serial loop resumes: of 43 fields, 40 are
// made here and 3 there.
int boxMeansAvx2(const int* integral, std::ptrdiff_t step, int integralCols, int integralRows, double x,
                 double y, const double* fields, int count, double* means)
{
    const int lastX0 = integralCols - 2, lastY0 = integralRows - 2;
    const __m256d four = _mm256_set1_pd(4.0);
    int f = 0;
    for (; f + 4 <= count; f += 4) {
        const double* at = fields + 3 * f;
        // Lane k takes field f + k, so the means come out in field order.
        const __m256d cx = _mm256_add_pd(_mm256_set1_pd(x), _mm256_setr_pd(at[0], at[3], at[6], at[9]));
        const __m256d cy = _mm256_add_pd(_mm256_set1_pd(y), _mm256_setr_pd(at[1], at[4], at[7], at[10]));
        const __m256d h = _mm256_setr_pd(at[2], at[5], at[8], at[11]);
        const __m256d right = _mm256_add_pd(cx, h), left = _mm256_sub_pd(cx, h);
        const __m256d down = _mm256_add_pd(cy, h), up = _mm256_sub_pd(cy, h);
        // The upper left corner is subtracted twice, hence added back.
        const __m256d sum = _mm256_add_pd(
            _mm256_sub_pd(_mm256_sub_pd(areasUpTo(integral, step, lastX0, lastY0, right, down),
                                        areasUpTo(integral, step, lastX0, lastY0, left, down)),
                          areasUpTo(integral, step, lastX0, lastY0, right, up)),
            areasUpTo(integral, step, lastX0, lastY0, left, up));
        // The divisor is the box's area: h = 0.5 gives 1, a single pixel. `means` need not be
        // 32-byte aligned.
        _mm256_storeu_pd(means + f, _mm256_div_pd(sum, _mm256_mul_pd(_mm256_mul_pd(four, h), h)));
    }
    return f;
}

} // namespace freak_lanes
