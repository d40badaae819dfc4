// Built with AVX2 enabled (and fused multiply-adds off); called only where
// the processor has it.
#include "detector/hesaff/lanes_avx2.h"
#include "detector/kd_forest_lanes.h"

namespace kd_forest_lanes {

void columnStatisticsAvx2(const float* const* rows, int count, int cols, float* means, float* squares)
{
    columnMeans<Avx2Lanes>(rows, count, cols, means);
    columnSquaredDeviations<Avx2Lanes>(rows, count, cols, means, squares);
}

} // namespace kd_forest_lanes
