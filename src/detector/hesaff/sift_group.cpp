/*
 * Describes a group of patches by handing them to the vector lanes when the angle bins and
 * processor allow, and one by one otherwise. The constructor copies the descriptor, lists the
 * weighed pixels and points the layout at these tables, which describe() then passes to the chosen
 * build. Results stay in the object until the next describe() overwrites them. The working buffers
 * are shared by all calls, so threads need an object each.
 */
#include "detector/hesaff/sift_group.h"

#include <algorithm>
#include <cmath>

#include "base/vector_builds.h"
#include "detector/hesaff/lanes_sse2.h"
#include "detector/hesaff/sift_lanes.h"

#if defined(__x86_64__)
namespace sift_lanes {

void describeLanesSse2(const SiftLayout& layout, const float* const* patches, unsigned char* const* descriptors,
                       float* work)
{
    describeLanes<Sse2Lanes>(layout, patches, descriptors, work);
}

} // namespace sift_lanes
#endif

namespace {

// The smallest float that is not below the double bound: a float is below
// the bound exactly when it is below this one.
float floatBoundOf(double bound)
{
    // The conversion rounds to nearest and may land below the bound: 1e-4 becomes about
    // 9.9999997e-5, which is itself below 1e-4 yet not below itself. One step up, to about
    // 1.00000005e-4, makes the float comparison agree with the double one.
    float rounded = float(bound);
    if (double(rounded) < bound)
        rounded = std::nextafter(rounded, HUGE_VALF);
    return rounded;
}

} // namespace

namespace {

// The lanes take the tracker's angle bins; the arctangent lanes have the C
// library's bits on x86-64 only.
bool lanesTake(const SiftParams& par)
{
#if defined(__x86_64__)
    return par.angleBins == sift_lanes::angleBins;
#else
    (void)par;
    return false;
#endif
}

} // namespace

SiftGroupDescription::Build SiftGroupDescription::fastestBuild(const SiftParams& par)
{
    if (!lanesTake(par))
        return Build::serial;
    return avx2Usable() ? Build::avx2 : Build::sse2;
}

SiftGroupDescription::SiftGroupDescription(const SIFTDescriptor& descriptor)
    : SiftGroupDescription(descriptor, fastestBuild(descriptor.par))
{
}

// Members initialise in declaration order, so build must stay declared before lanes, which reads
// it.
SiftGroupDescription::SiftGroupDescription(const SIFTDescriptor& descriptor, Build chosen)
    : descriptorSize(int(descriptor.vec.size()))
    , serial(descriptor)
    , build(lanesTake(descriptor.par) ? chosen : Build::serial)
    , lanes(build == Build::avx2 ? 8 : build == Build::sse2 ? 4 : 1)
{
    const SiftParams& par = serial.par;
    const int size = par.patchSize;
    const int pixels = size * size;
    const float* mask = serial.weightMask.ptr<float>();
    for (int p = 0; p < pixels; ++p) {
        if (!(mask[p] > 0))
            continue;
        const int i = p / size, j = p % size;
        // Neighbours stop at the patch edge: with size 41, pixel 40 (row 0, column 40) gets left
        // 39, right 40, up 40 and down 81.
        weighed.push_back({p, j > 0 ? p - 1 : p, j + 1 < size ? p + 1 : p, i > 0 ? p - size : p,
                           i + 1 < size ? p + size : p});
    }
    layout.patchSize = par.patchSize;
    layout.angleBins = par.angleBins;
    layout.histogramSize = descriptorSize;
    layout.clipValue = par.clipValue;
    layout.leastDeviationBound = floatBoundOf(patch_normalisation::leastDeviation);
    layout.weightMask = mask;
    // Taken after the last push_back, since growth would move the array.
    layout.weighedPixels = weighed.data();
    layout.weighedCount = int(weighed.size());
    layout.cellShares = serial.cellShares.data();
    layout.cellShareStart = serial.cellShareStart.data();

    work.resize(size_t(pixels + descriptorSize) * size_t(lanes));
    blank.assign(size_t(pixels), 0.0f);
    results.resize(size_t(descriptorSize) * size_t(lanes));
}

void SiftGroupDescription::describe(const cv::Mat* const* patches, int count)
{
    count = std::min(count, lanes);
    if (build == Build::serial) {
        for (int k = 0; k < count; ++k)
            describeAlone(*patches[k], results.data() + size_t(k) * size_t(descriptorSize));
        return;
    }
    // Lanes without a patch describe a blank one, whose result goes unread.
    const float* inputs[8];
    unsigned char* outputs[8];
    for (int k = 0; k < lanes; ++k) {
        outputs[k] = results.data() + size_t(k) * size_t(descriptorSize);
        // The lanes read the pixels as one unbroken run, so a patch with gaps between rows goes to
        // describeAlone.
        const bool takes = k < count && serial.fits(*patches[k]) && patches[k]->isContinuous();
        inputs[k] = takes ? patches[k]->ptr<float>() : blank.data();
    }
#if defined(__x86_64__)
    if (build == Build::avx2)
        sift_lanes::describeLanesAvx2(layout, inputs, outputs, work.data());
    else
        sift_lanes::describeLanesSse2(layout, inputs, outputs, work.data());
#endif
    // Must follow the lanes, which have written the blank patch's descriptor into these outputs.
    for (int k = 0; k < count; ++k)
        if (inputs[k] == blank.data())
            describeAlone(*patches[k], outputs[k]);
}

float SiftGroupDescription::histogramValue(int k, int v) const
{
    const int pixels = layout.patchSize * layout.patchSize;
    // Histograms follow the interleaved pixels: with side 41 and 8 lanes, value 2 of patch 3 is at
    // (1681 + 2) * 8 + 3 = 13467.
    return work[size_t((pixels + v) * lanes + k)];
}

void SiftGroupDescription::describeAlone(const cv::Mat& patch, unsigned char* out)
{
    if (!serial.fits(patch)) {
        std::fill(out, out + descriptorSize, 0);
        return;
    }
    // The serial description normalises its patch in place: a copy of it.
    patch.copyTo(scratch);
    serial.computeSiftDescriptor(scratch);
    for (int v = 0; v < descriptorSize; ++v)
        out[v] = static_cast<unsigned char>(serial.vec[size_t(v)]);
}
