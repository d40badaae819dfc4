#include "detector/hesaff/sim_hessian_detector.h"

#include <algorithm>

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

void SimHessianDetector::onHessianKeypointDetected(const cv::Mat&, float x, float y, float s, float,
                                                   int type, float response)
{
    // Sampled on the full-resolution image, in which x, y and s are given.
    if (SimShape::normalize(image, x, y, s))
        return;
    descriptor.computeSiftDescriptor(patch);

    Keypoint key{};
    key.x = x;
    key.y = y;
    key.scale = s;
    key.response = response;
    key.type = type;
    const size_t size = std::min(descriptor.vec.size(), size_t(siftDescriptorSize));
    for (size_t i = 0; i < size; ++i)
        key.desc[i] = static_cast<unsigned char>(descriptor.vec[i]);
    keys.push_back(key);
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
