#pragma once

// The arithmetic of the exact arctangents, written once for any lane width.
// A lane type S provides F (floats), I (32-bit integers and masks, all ones
// where true) and:
//   floats(float), ints(int), bits(F) -> I, fromBits(I) -> F, load, store,
//   sub, andBits, orBits, xorBits, less, greater, equal (on I),
//   shiftRight23 (arithmetic), select(I, F, F), any(I), lookup(table, I)
//   (table of 5 floats, index 0..4); +, -, *, / on F.
// Each source file that instantiates this has its own lane type, built for
// its own instruction set; nothing here may be shared between them at link
// time, so this header includes nothing that has code of its own.
//
// The library's atanf reduces |x| to a small t on one of five intervals (no
// reduction below 7/16, then around 0.5, 1, 1.5 and infinity), folds an odd
// polynomial of degree 23 in t into the interval's arctangent (a high and a
// low part) and restores the sign; atan2f handles zeros, infinities and far
// apart exponents first and folds atanf(|y / x|) into the quadrant. The lanes
// run the same single-precision operations in the same order (never fused
// into a multiply-add) and pick each lane's own branch.

#include <climits>

// The lanes are inlined into their rows, where the constants can stay in
// registers from one group to the next.
#if defined(__GNUC__)
#define EXACT_ATAN_INLINE inline __attribute__((always_inline))
#else
#define EXACT_ATAN_INLINE inline
#endif

namespace exact_atan {

constexpr int absMask = INT_MAX;
constexpr int signMask = INT_MIN;
constexpr int infBits = 0x7f800000;
constexpr int oneBits = 0x3f800000;
constexpr int quietBit = 0x00400000;

// Bits of |x| from which each reduction applies: 7/16, 11/16, 19/16 and 39/16.
constexpr int intervalFrom[4] = {0x3ee00000, 0x3f300000, 0x3f980000, 0x401c0000};
// Below 2^-29 atanf(x) = x; from 2^24 on it is +-pi/2.
constexpr int tinyUpTo = 0x31000000;
constexpr int hugeFrom = 0x4c000000;

// Per interval, t = (numScale |x| + numShift) / (denScale |x| + denShift):
// x itself, (2|x| - 1) / (|x| + 2), (|x| - 1) / (|x| + 1),
// (|x| - 1.5) / (1.5 |x| + 1) and -1 / |x|. The products are exact, so each
// sum rounds as the library's expression does.
constexpr float numScale[5] = {1.0f, 2.0f, 1.0f, 1.0f, 0.0f};
constexpr float numShift[5] = {0.0f, -1.0f, -1.0f, -1.5f, -1.0f};
constexpr float denScale[5] = {0.0f, 1.0f, 1.0f, 1.5f, 1.0f};
constexpr float denShift[5] = {1.0f, 2.0f, 1.0f, 1.0f, 0.0f};
// arctan of 0, 0.5, 1, 1.5 and infinity, high and low parts.
constexpr float atanHigh[5] = {0.0f, 0x1.dac670p-2f, 0x1.921fb4p-1f, 0x1.f730bcp-1f, 0x1.921fb4p+0f};
constexpr float atanLow[5] = {0.0f, 0x1.586ed2p-28f, 0x1.4442d0p-25f, 0x1.281f68p-25f, 0x1.4442d0p-24f};
// Polynomial coefficients in w = t^4: the positive a0, a2, ..., a10, then the
// magnitudes of the negative a1, a3, a5, a7 (subtracted) and a9 itself.
constexpr float atanEven[6] = {0x1.555556p-2f, 0x1.24924ap-3f, 0x1.745cdcp-4f,
                               0x1.10d66ap-4f, 0x1.97b4b2p-5f, 0x1.0ad3aep-6f};
constexpr float atanOdd[5] = {0x1.99999ap-3f, 0x1.c71c70p-4f, 0x1.3b0f2ap-4f, 0x1.dde2d6p-5f,
                              -0x1.2b4442p-5f};

// atan2f's constants: pi, pi/2 and pi/4 rounded up, the error of pi's
// rounding (as a positive number) and the tiny value added to exact results.
constexpr float pi = 0x1.921fb6p+1f;
constexpr float halfPi = 0x1.921fb6p+0f;
constexpr float quarterPi = 0x1.921fb6p-1f;
constexpr float piLow = 0x1.777a5cp-24f;
constexpr float tiny = 0x1.4484c0p-100f;
// Exponent differences beyond which the quotient counts as infinite or 0.
constexpr int farAbove = 0x1e7fffff;
constexpr int farBelow = -60;

template <class S>
typename S::F withSignOf(const typename S::F& value, const typename S::I& signBits)
{
    return S::fromBits(S::xorBits(S::bits(value), S::andBits(signBits, S::ints(signMask))));
}

// The sum first + second where one of them is not a number: the first that
// is not a number, made quiet, as the processor gives it. Spelled out, since
// the compiler may swap the operands of a sum.
template <class S>
typename S::F notANumberSum(const typename S::F& first, const typename S::F& second)
{
    const typename S::I firstBits = S::bits(first);
    const typename S::I firstIsNaN =
        S::greater(S::andBits(firstBits, S::ints(absMask)), S::ints(infBits));
    return S::fromBits(
        S::orBits(S::bits(S::select(firstIsNaN, first, second)), S::ints(quietBit)));
}

template <class S>
EXACT_ATAN_INLINE typename S::F atanLanes(const typename S::F& x)
{
    using F = typename S::F;
    using I = typename S::I;
    const I hx = S::bits(x);
    const I ix = S::andBits(hx, S::ints(absMask));
    const F ax = S::fromBits(ix);

    // Masks are -1 where true: the interval is minus their sum.
    I interval = S::ints(0);
    for (int bound : intervalFrom)
        interval = S::sub(interval, S::greater(ix, S::ints(bound - 1)));
    const F numerator = S::lookup(numScale, interval) * ax + S::lookup(numShift, interval);
    const F denominator = S::lookup(denScale, interval) * ax + S::lookup(denShift, interval);
    const F t = numerator / denominator;

    const F z = t * t;
    const F w = z * z;
    F even = S::floats(atanEven[5]);
    for (int k = 4; k >= 0; --k)
        even = even * w + S::floats(atanEven[k]);
    F odd = S::floats(atanOdd[4]);
    for (int k = 3; k >= 0; --k)
        odd = odd * w - S::floats(atanOdd[k]);
    const F series = t * (z * even + w * odd);
    const F folded =
        S::lookup(atanHigh, interval) - ((series - S::lookup(atanLow, interval)) - t);

    F result = withSignOf<S>(folded, hx);
    result = S::select(S::less(ix, S::ints(tinyUpTo)), x, result);
    result = S::select(S::greater(ix, S::ints(hugeFrom - 1)),
                       withSignOf<S>(S::floats(atanLow[4]) + S::floats(atanHigh[4]), hx), result);
    return S::select(S::greater(ix, S::ints(infBits)), notANumberSum<S>(x, x), result);
}

template <class S>
EXACT_ATAN_INLINE typename S::F atan2Lanes(const typename S::F& y, const typename S::F& x)
{
    using F = typename S::F;
    using I = typename S::I;
    const I hx = S::bits(x);
    const I hy = S::bits(y);
    const I ix = S::andBits(hx, S::ints(absMask));
    const I iy = S::andBits(hy, S::ints(absMask));
    const I zero = S::ints(0);
    const I xNegative = S::less(hx, zero);
    const I yNegative = S::less(hy, zero);
    const F piV = S::floats(pi);

    // The quotient's arctangent; far apart exponents skip the division. Where
    // x is 1 the result is atanf(y) itself, taken from the same evaluation.
    const I exponentGap = S::sub(iy, ix);
    const I xIsOne = S::equal(hx, S::ints(oneBits));
    const F quotient = S::fromBits(S::andBits(S::bits(y / x), S::ints(absMask)));
    const F atanOfArgument = atanLanes<S>(S::select(xIsOne, y, quotient));
    F z = atanOfArgument;
    z = S::select(S::andBits(xNegative, S::less(S::shiftRight23(exponentGap), S::ints(farBelow))),
                  S::floats(0.0f), z);
    z = S::select(S::greater(exponentGap, S::ints(farAbove)),
                  S::floats(halfPi) - S::floats(0.5f * piLow), z);
    const F lowered = z + S::floats(piLow);
    F result = S::select(xNegative, S::select(yNegative, lowered - piV, piV - lowered),
                         withSignOf<S>(z, hy));

    const I xInfinite = S::equal(ix, S::ints(infBits));
    const I yInfinite = S::equal(iy, S::ints(infBits));
    const I notANumber = S::orBits(S::greater(ix, S::ints(infBits)), S::greater(iy, S::ints(infBits)));
    const I special = S::orBits(S::orBits(S::equal(ix, zero), S::equal(iy, zero)),
                                S::orBits(S::orBits(xInfinite, yInfinite), S::orBits(xIsOne, notANumber)));
    if (!S::any(special))
        return result;

    const F tinyV = S::floats(tiny);
    const F upOrDown =
        S::select(yNegative, S::floats(-halfPi) - tinyV, tinyV + S::floats(halfPi));
    const F halfTurn = S::select(yNegative, S::floats(-pi) - tinyV, tinyV + piV);
    result = S::select(yInfinite, upOrDown, result);
    const F threeQuarters = S::floats(3.0f) * S::floats(quarterPi);
    const F bothInfinite =
        S::select(xNegative,
                  S::select(yNegative, S::floats(-3.0f) * S::floats(quarterPi) - tinyV, threeQuarters + tinyV),
                  S::select(yNegative, S::floats(-quarterPi) - tinyV, tinyV + S::floats(quarterPi)));
    const F xInfiniteOnly = S::select(xNegative, halfTurn, withSignOf<S>(S::floats(0.0f), hy));
    result = S::select(xInfinite, S::select(yInfinite, bothInfinite, xInfiniteOnly), result);
    result = S::select(S::equal(ix, zero), upOrDown, result);
    result = S::select(S::equal(iy, zero), S::select(xNegative, halfTurn, y), result);
    result = S::select(xIsOne, atanOfArgument, result);
    return S::select(notANumber, notANumberSum<S>(x, y), result);
}

// Whole groups of lanes, then the rest through a group padded with 1.
template <class S, class Lanes>
void forEachGroup(int n, float* out, const float* const* inputs, int inputCount, Lanes&& group)
{
    typename S::F loaded[2];
    int i = 0;
    for (; i + S::width <= n; i += S::width) {
        for (int k = 0; k < inputCount; ++k)
            loaded[k] = S::load(inputs[k] + i);
        S::store(out + i, group(loaded));
    }
    if (i == n)
        return;
    float padded[2][S::width];
    for (int k = 0; k < inputCount; ++k) {
        for (int j = 0; j < S::width; ++j)
            padded[k][j] = i + j < n ? inputs[k][i + j] : 1.0f;
        loaded[k] = S::load(padded[k]);
    }
    float rest[S::width];
    S::store(rest, group(loaded));
    for (int j = 0; i + j < n; ++j)
        out[i + j] = rest[j];
}

template <class S>
void atan2Row(const float* y, const float* x, float* angle, int n)
{
    const float* inputs[2] = {y, x};
    forEachGroup<S>(n, angle, inputs, 2,
                    [](const typename S::F* v) { return atan2Lanes<S>(v[0], v[1]); });
}

template <class S>
void atanRow(const float* x, float* angle, int n)
{
    const float* inputs[1] = {x};
    forEachGroup<S>(n, angle, inputs, 1, [](const typename S::F* v) { return atanLanes<S>(v[0]); });
}

// The rows per instruction set; the AVX2 ones only where avx2Usable().
void atan2RowSse2(const float* y, const float* x, float* angle, int n);
void atanRowSse2(const float* x, float* angle, int n);
void atan2RowAvx2(const float* y, const float* x, float* angle, int n);
void atanRowAvx2(const float* x, float* angle, int n);

} // namespace exact_atan
