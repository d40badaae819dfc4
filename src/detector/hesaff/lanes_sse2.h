#pragma once

// Four float lanes of the baseline x86-64 instruction set, through OpenCV's
// universal intrinsics: the lane type of the vector templates
// (exact_atan_lanes.h, sift_lanes.h) in the builds for every processor.
// F holds floats, I 32-bit integers and masks (all ones where true).

#include <opencv2/core/hal/intrin.hpp>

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
    static I loadInts(const int* values) { return cv::v_load(values); }
    static void storeInts(int* values, const I& value) { cv::v_store(values, value); }
    static I add(const I& a, const I& b) { return a + b; }
    static I sub(const I& a, const I& b) { return a - b; }
    static I andBits(const I& a, const I& b) { return a & b; }
    static I orBits(const I& a, const I& b) { return a | b; }
    static I xorBits(const I& a, const I& b) { return a ^ b; }
    static I less(const I& a, const I& b) { return a < b; }
    static I greater(const I& a, const I& b) { return a > b; }
    static I equal(const I& a, const I& b) { return a == b; }
    static I minInts(const I& a, const I& b) { return cv::v_min(a, b); }
    // The shift copies the sign bit downwards: the bits of 1.0f give 127, those of -1.0f give
    // -129.
    static I shiftRight23(const I& a) { return cv::v_shr<23>(a); }
    // A comparison with NaN is false, so such a lane gets a zero mask.
    static I lessFloats(const F& a, const F& b) { return bits(a < b); }
    static I greaterFloats(const F& a, const F& b) { return bits(a > b); }
    static F sqrt(const F& value) { return cv::v_sqrt(value); }
    // Rounds toward zero, so -1.7 gives -1, not the floor.
    static I truncate(const F& value) { return cv::v_trunc(value); }
    static F toFloats(const I& value) { return cv::v_cvt_f32(value); }
    // float((double(x) + shift) * gain / divisor), lane by lane.
    static F scaledInDouble(const F& x, double shift, double gain, double divisor)
    {
        const cv::v_float64x2 shiftV = cv::v_setall_f64(shift);
        const cv::v_float64x2 gainV = cv::v_setall_f64(gain);
        const cv::v_float64x2 divisorV = cv::v_setall_f64(divisor);
        // Two doubles fill a register, so the low and high lane pairs are computed apart and
        // joined in order; rounding to float happens once, at the end.
        return cv::v_cvt_f32((cv::v_cvt_f64(x) + shiftV) * gainV / divisorV,
                             (cv::v_cvt_f64_high(x) + shiftV) * gainV / divisorV);
    }
    static F select(const I& mask, const F& ifSet, const F& ifClear)
    {
        // Each mask lane must be all ones or all zeros, as the comparisons make it.
        return cv::v_select(fromBits(mask), ifSet, ifClear);
    }
    static bool any(const I& mask) { return cv::v_check_any(mask); }
    static F lookup(const float* table, const I& index)
    {
        // The table needs five entries. Lane index 3 replaces table[0] at k = 3 only; an index
        // outside 0..4 matches no k and keeps table[0].
        F value = floats(table[0]);
        for (int k = 1; k < 5; ++k)
            value = select(index == ints(k), floats(table[k]), value);
        return value;
    }
};
