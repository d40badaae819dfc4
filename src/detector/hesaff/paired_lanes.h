#pragma once

// Two vectors of a lane type S taken as one of twice the width, for the
// arithmetic of exact_atan_lanes.h: every operation runs S's on the low
// vector, then on the high one, so each lane gets the bits S gives it. The
// two halves are independent chains in one block of code, which the
// processor overlaps: an arctangent is a long chain of dependent operations
// that one vector alone leaves mostly waiting. Like the lane types, it holds
// no code of its own and takes its instruction set from the file that
// instantiates it.

#include "detector/hesaff/exact_atan_lanes.h"

template <class S>
struct PairedLanes {
    struct I {
        typename S::I low, high;
    };
    struct F {
        typename S::F low, high;
        friend EXACT_ATAN_INLINE F operator+(const F& a, const F& b) { return {a.low + b.low, a.high + b.high}; }
        friend EXACT_ATAN_INLINE F operator-(const F& a, const F& b) { return {a.low - b.low, a.high - b.high}; }
        friend EXACT_ATAN_INLINE F operator*(const F& a, const F& b) { return {a.low * b.low, a.high * b.high}; }
        friend EXACT_ATAN_INLINE F operator/(const F& a, const F& b) { return {a.low / b.low, a.high / b.high}; }
    };
    static constexpr int width = 2 * S::width;

    static EXACT_ATAN_INLINE F floats(float value) { return {S::floats(value), S::floats(value)}; }
    static EXACT_ATAN_INLINE I ints(int value) { return {S::ints(value), S::ints(value)}; }
    static EXACT_ATAN_INLINE I bits(const F& v) { return {S::bits(v.low), S::bits(v.high)}; }
    static EXACT_ATAN_INLINE F fromBits(const I& v) { return {S::fromBits(v.low), S::fromBits(v.high)}; }
    static EXACT_ATAN_INLINE I sub(const I& a, const I& b) { return {S::sub(a.low, b.low), S::sub(a.high, b.high)}; }
    static EXACT_ATAN_INLINE I andBits(const I& a, const I& b)
    {
        return {S::andBits(a.low, b.low), S::andBits(a.high, b.high)};
    }
    static EXACT_ATAN_INLINE I orBits(const I& a, const I& b)
    {
        return {S::orBits(a.low, b.low), S::orBits(a.high, b.high)};
    }
    static EXACT_ATAN_INLINE I xorBits(const I& a, const I& b)
    {
        return {S::xorBits(a.low, b.low), S::xorBits(a.high, b.high)};
    }
    static EXACT_ATAN_INLINE I less(const I& a, const I& b) { return {S::less(a.low, b.low), S::less(a.high, b.high)}; }
    static EXACT_ATAN_INLINE I greater(const I& a, const I& b)
    {
        return {S::greater(a.low, b.low), S::greater(a.high, b.high)};
    }
    static EXACT_ATAN_INLINE I equal(const I& a, const I& b)
    {
        return {S::equal(a.low, b.low), S::equal(a.high, b.high)};
    }
    static EXACT_ATAN_INLINE I shiftRight23(const I& a) { return {S::shiftRight23(a.low), S::shiftRight23(a.high)}; }
    static EXACT_ATAN_INLINE F select(const I& mask, const F& ifSet, const F& ifClear)
    {
        return {S::select(mask.low, ifSet.low, ifClear.low), S::select(mask.high, ifSet.high, ifClear.high)};
    }
    static EXACT_ATAN_INLINE bool any(const I& mask) { return S::any(S::orBits(mask.low, mask.high)); }
    static EXACT_ATAN_INLINE F lookup(const float* table, const I& index)
    {
        return {S::lookup(table, index.low), S::lookup(table, index.high)};
    }
};
