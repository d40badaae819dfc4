#include "detector/hesaff/exact_atan.h"

#include <cmath>

#include <opencv2/core/hal/intrin.hpp>

#include "detector/hesaff/exact_atan_lanes.h"

#if defined(__x86_64__)
namespace exact_atan {
namespace {

// Four lanes of the baseline instruction set.
struct Sse2Lanes {
    using F = cv::v_float32x4;
    using I = cv::v_int32x4;
    static constexpr int width = F::nlanes;

    static F floats(float value) { return cv::v_setall_f32(value); }
    static I ints(int value) { return cv::v_setall_s32(value); }
    static I bits(const F& value) { return cv::v_reinterpret_as_s32(value); }
    static F fromBits(const I& value) { return cv::v_reinterpret_as_f32(value); }
    static F load(const float* values) { return cv::v_load(values); }
    static void store(float* values, const F& value) { cv::v_store(values, value); }
    static I sub(const I& a, const I& b) { return a - b; }
    static I andBits(const I& a, const I& b) { return a & b; }
    static I orBits(const I& a, const I& b) { return a | b; }
    static I xorBits(const I& a, const I& b) { return a ^ b; }
    static I less(const I& a, const I& b) { return a < b; }
    static I greater(const I& a, const I& b) { return a > b; }
    static I equal(const I& a, const I& b) { return a == b; }
    static I shiftRight23(const I& a) { return cv::v_shr<23>(a); }
    static F select(const I& mask, const F& ifSet, const F& ifClear)
    {
        return cv::v_select(fromBits(mask), ifSet, ifClear);
    }
    static bool any(const I& mask) { return cv::v_check_any(mask); }
    static F lookup(const float* table, const I& index)
    {
        F value = floats(table[0]);
        for (int k = 1; k < 5; ++k)
            value = select(index == ints(k), floats(table[k]), value);
        return value;
    }
};

} // namespace

void atan2RowSse2(const float* y, const float* x, float* angle, int n)
{
    atan2Row<Sse2Lanes>(y, x, angle, n);
}

void atanRowSse2(const float* x, float* angle, int n)
{
    atanRow<Sse2Lanes>(x, angle, n);
}

bool avx2Usable()
{
    static const bool usable = __builtin_cpu_supports("avx2");
    return usable;
}

} // namespace exact_atan

void exactAtan2(const float* y, const float* x, float* angle, int n)
{
    if (exact_atan::avx2Usable())
        exact_atan::atan2RowAvx2(y, x, angle, n);
    else
        exact_atan::atan2RowSse2(y, x, angle, n);
}

void exactAtan(const float* x, float* angle, int n)
{
    if (exact_atan::avx2Usable())
        exact_atan::atanRowAvx2(x, angle, n);
    else
        exact_atan::atanRowSse2(x, angle, n);
}

#else
// Elsewhere the library's own routines are another code: call them.
void exactAtan2(const float* y, const float* x, float* angle, int n)
{
    for (int i = 0; i < n; ++i)
        angle[i] = std::atan2(y[i], x[i]);
}

void exactAtan(const float* x, float* angle, int n)
{
    for (int i = 0; i < n; ++i)
        angle[i] = std::atan(x[i]);
}
#endif
