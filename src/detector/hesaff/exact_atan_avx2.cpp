// Built with AVX2 enabled (and fused multiply-adds off); called only where
// the processor has AVX2.
#include "detector/hesaff/exact_atan_lanes.h"
#include "detector/hesaff/lanes_avx2.h"

namespace exact_atan {

void atan2RowAvx2(const float* y, const float* x, float* angle, int n)
{
    atan2Row<Avx2Lanes>(y, x, angle, n);
}

void atanRowAvx2(const float* x, float* angle, int n)
{
    atanRow<Avx2Lanes>(x, angle, n);
}

} // namespace exact_atan
