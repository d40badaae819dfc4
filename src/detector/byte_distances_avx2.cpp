// Built with AVX2 enabled; called only where the processor has it.
#include "detector/byte_distances_kernel.h"

namespace byte_distances {

void squaredDistanceTableAvx2(const int16_t* a, int aRows, long aStep, const int16_t* b, int bRows,
                              long bStep, int cols, float* distances)
{
    squaredDistanceTable(a, aRows, aStep, b, bRows, bStep, cols, distances);
}

} // namespace byte_distances
