/*
 * Chooses the arctangent code for the target: on x86-64 each call runs the shared lane templates
 * in their AVX2 build where the processor allows it and in their SSE2 build otherwise, while other
 * targets loop over the standard library.
 */
#include "detector/hesaff/exact_atan.h"

#include <cmath>

#include "base/vector_builds.h"
#include "detector/hesaff/exact_atan_lanes.h"
#include "detector/hesaff/lanes_sse2.h"

#if defined(__x86_64__)
namespace exact_atan {

void atan2RowSse2(const float* y, const float* x, float* angle, int n)
{
    atan2Row<Sse2Lanes>(y, x, angle, n);
}

void atanRowSse2(const float* x, float* angle, int n)
{
    atanRow<Sse2Lanes>(x, angle, n);
}

} // namespace exact_atan

void exactAtan2(const float* y, const float* x, float* angle, int n)
{
    // SSE2 belongs to the x86-64 baseline, so the fallback needs no check of its own.
    if (avx2Usable())
        exact_atan::atan2RowAvx2(y, x, angle, n);
    else
        exact_atan::atan2RowSse2(y, x, angle, n);
}

void exactAtan(const float* x, float* angle, int n)
{
    if (avx2Usable())
        exact_atan::atanRowAvx2(x, angle, n);
    else
        exact_atan::atanRowSse2(x, angle, n);
}

#else
// Elsewhere the library's own routines are another code: call them.
void exactAtan2(const float* y, const float* x, float* angle, int n)
{
    // Float arguments select the single-precision overload, as for std::atan below.
    for (int i = 0; i < n; ++i)
        angle[i] = std::atan2(y[i], x[i]);
}

void exactAtan(const float* x, float* angle, int n)
{
    for (int i = 0; i < n; ++i)
        angle[i] = std::atan(x[i]);
}
#endif
