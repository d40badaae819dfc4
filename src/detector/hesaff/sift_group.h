#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "detector/hesaff/sift_descriptor.h"
#include "detector/hesaff/sift_layout.h"

// SIFT descriptors of several patches at once, one patch per vector lane:
// each patch gets the descriptor that SIFTDescriptor::computeSiftDescriptor
// gives it alone, bit for bit. The lanes take the tracker's 8 angle bins on
// x86-64; other settings and processors describe one patch at a time.
class SiftGroupDescription {
public:
    // The lanes of the baseline instruction set, of AVX2, or none.
    enum class Build { serial, sse2, avx2 };
    // The widest build that this processor runs for the descriptor's settings.
    static Build fastestBuild(const SiftParams& par);

    explicit SiftGroupDescription(const SIFTDescriptor& descriptor);
    // With a given build, which the processor must run; settings that the
    // lanes do not take get the serial one.
    SiftGroupDescription(const SIFTDescriptor& descriptor, Build build);
    // The layout points into this object's own tables.
    SiftGroupDescription(const SiftGroupDescription&) = delete;
    SiftGroupDescription& operator=(const SiftGroupDescription&) = delete;

    // Patches described together: 8 with AVX2, 4 with the baseline lanes, 1
    // without lanes.
    int width() const { return lanes; }
    // Describes count (at most width()) patches, leaving them as they are;
    // descriptor(k) then holds patch k's. A patch of another shape than the
    // descriptor's gets an all-zero descriptor.
    void describe(const cv::Mat* const* patches, int count);
    const unsigned char* descriptor(int k) const { return results.data() + size_t(k) * size_t(descriptorSize); }
    // With lanes, for a patch that a lane took: value v of its histogram as
    // the quantisation read it (SIFTDescriptor::weighHistogram's vec).
    float histogramValue(int k, int v) const;

    const int descriptorSize;

private:
    void describeAlone(const cv::Mat& patch, unsigned char* out);

    SIFTDescriptor serial; // the tables, and the description without lanes
    Build build;
    int lanes;
    std::vector<SiftWeighedPixel> weighed;
    SiftLayout layout;
    std::vector<float> work;
    std::vector<float> blank; // the patch of lanes without one
    std::vector<unsigned char> results;
    cv::Mat scratch;
};
