#include "detector/hesaff/sim_hessian_detector.h"

#include <algorithm>

#include "detector/hesaff/pyramid.h"

namespace {

// Keypoints described by one thread in one go.
constexpr int describedPerChunk = 64;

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
    parallelFor(chunks, [&](int firstChunk, int endChunk) {
        SimShape shape(shapePar);
        SIFTDescriptor sift(descriptor);
        const int end = std::min(count, endChunk * describedPerChunk);
        for (int i = firstChunk * describedPerChunk; i < end; ++i) {
            const FoundKeypoint& f = found[size_t(i)];
            // Sampled on the full-resolution image, in which x, y and s are given.
            if (shape.normalize(image, f.x, f.y, f.s))
                continue;
            sift.computeSiftDescriptor(shape.patch);
            Keypoint& key = described[size_t(i)];
            key.x = f.x;
            key.y = f.y;
            key.scale = f.s;
            key.response = f.response;
            key.type = f.type;
            const size_t size = std::min(sift.vec.size(), size_t(siftDescriptorSize));
            for (size_t k = 0; k < size; ++k)
                key.desc[k] = static_cast<unsigned char>(sift.vec[k]);
            fits[size_t(i)] = 1;
        }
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
