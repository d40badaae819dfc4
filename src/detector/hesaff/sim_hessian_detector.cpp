#include "detector/hesaff/sim_hessian_detector.h"

#include <algorithm>

#include "base/parallel_chunks.h"
#include "detector/hesaff/pyramid.h"

namespace {

// Keypoints described by one thread in one go.
constexpr int describedPerChunk = 64;
// Patches whose intensities are normalised side by side.
constexpr int normalisedTogether = 4;

} // namespace

SimHessianDetector::SimHessianDetector(const cv::Mat& image, const HessianParams& hessianPar,
                                       const ShapeParams& shapePar, const SiftParams& siftPar)
    : HessianDetector(hessianPar)
    , SimShape(shapePar)
    , image(image)
    , descriptor(siftPar)
{
    callback = this;
    shapeCallback = this;
}

void SimHessianDetector::detectPyramidKeypoints(const cv::Mat& input)
{
    HessianDetector::detectPyramidKeypoints(input);
    describeFoundKeypoints();
}

void SimHessianDetector::onHessianKeypointDetected(const cv::Mat&, float x, float y, float s, float,
                                                   int type, float response)
{
    found.push_back({x, y, s, type, response});
}

void SimHessianDetector::describeFoundKeypoints()
{
    const int count = int(found.size());
    std::vector<Keypoint> described(found.size());
    std::vector<unsigned char> fits(found.size(), 0);
    // Every keypoint is described on its own, so the split cannot change a
    // result; chunks only keep the per-thread set-up small.
    const int chunks = (count + describedPerChunk - 1) / describedPerChunk;
    forEachChunk(chunks, [&](int chunk) {
        // Patches are normalised a few at a time, whose sums then overlap.
        std::vector<SimShape> shapes;
        for (int k = 0; k < normalisedTogether; ++k)
            shapes.emplace_back(shapePar); // each with a patch of its own
        SIFTDescriptor sift(descriptor);
        cv::Mat* patches[normalisedTogether];
        int members[normalisedTogether];
        int pending = 0;
        const auto describePending = [&]() {
            photometricallyNormalizeGroup(patches, pending, sift.weightMask);
            for (int k = 0; k < pending; ++k) {
                sift.describeNormalizedPatch(*patches[k]);
                const FoundKeypoint& f = found[size_t(members[k])];
                Keypoint& key = described[size_t(members[k])];
                key.x = f.x;
                key.y = f.y;
                key.scale = f.s;
                key.response = f.response;
                key.type = f.type;
                const size_t size = std::min(sift.vec.size(), size_t(siftDescriptorSize));
                for (size_t v = 0; v < size; ++v)
                    key.desc[v] = static_cast<unsigned char>(sift.vec[v]);
                fits[size_t(members[k])] = 1;
            }
            pending = 0;
        };
        const int end = std::min(count, (chunk + 1) * describedPerChunk);
        for (int i = chunk * describedPerChunk; i < end; ++i) {
            const FoundKeypoint& f = found[size_t(i)];
            SimShape& shape = shapes[size_t(pending)];
            // Sampled on the full-resolution image, in which x, y and s are given.
            if (shape.normalize(image, f.x, f.y, f.s))
                continue;
            patches[pending] = &shape.patch;
            members[pending] = i;
            if (++pending == normalisedTogether)
                describePending();
        }
        describePending();
    });
    for (size_t i = 0; i < found.size(); ++i)
        if (fits[i])
            keys.push_back(described[i]);
    found.clear();
}

void SimHessianDetector::onSimShapeFound(const cv::Mat&, float, float, float, float, int, float, int)
{
}

void SimHessianDetector::exportKeypoints(std::ostream& out) const
{
    out << siftDescriptorSize << '\n' << keys.size() << '\n';
    for (const Keypoint& key : keys) {
        const double extent = double(shapePar.regionScale) * key.scale;
        const double a = 1.0 / (extent * extent);
        out << double(key.x) << ' ' << double(key.y) << ' ' << a << ' ' << 0.0 << ' ' << a;
        for (unsigned char value : key.desc)
            out << ' ' << int(value);
        out << '\n';
    }
}
