// Built with AVX2 enabled (and fused multiply-adds off); called only where
// the processor has AVX2.
#include "detector/hesaff/lanes_avx2.h"
#include "detector/hesaff/sift_lanes.h"

namespace sift_lanes {

void describeLanesAvx2(const SiftLayout& layout, const float* const* patches, unsigned char* const* descriptors,
                       float* work)
{
    describeLanes<Avx2Lanes>(layout, patches, descriptors, work);
}

} // namespace sift_lanes
