#include "detector/hesaff/sim_hessian_detector.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <numeric>

#include "base/parallel_chunks.h"
#include "detector/hesaff/sift_group.h"

namespace {

// Keypoints described by one thread in one go.
constexpr int describedPerChunk = 64;

// What a thread describes a chunk's keypoints with: patches are described a
// group at a time, one per vector lane, each sampled by a shape of its own.
struct ChunkTools {
    ChunkTools(const SIFTDescriptor& descriptor, const ShapeParams& shapePar)
        : group(descriptor)
        , patches(size_t(group.width()))
        , members(size_t(group.width()))
    {
        for (int k = 0; k < group.width(); ++k)
            shapes.emplace_back(shapePar);
    }
    SiftGroupDescription group;
    std::vector<SimShape> shapes;
    std::vector<const cv::Mat*> patches;
    std::vector<int> members;
};

// Keeps, in their order, the `bound` keypoints of largest response
// magnitude, the earlier ones first among equals.
void keepStrongest(std::vector<SimHessianDetector::FoundKeypoint>& found, size_t bound)
{
    if (found.size() <= bound)
        return;
    std::vector<size_t> order(found.size());
    std::iota(order.begin(), order.end(), size_t(0));
    const auto stronger = [&](size_t a, size_t b) {
        const float ra = std::fabs(found[a].response), rb = std::fabs(found[b].response);
        return ra > rb || (ra == rb && a < b);
    };
    std::nth_element(order.begin(), order.begin() + std::ptrdiff_t(bound), order.end(), stronger);
    std::vector<unsigned char> kept(found.size(), 0);
    for (size_t k = 0; k < bound; ++k)
        kept[order[k]] = 1;
    size_t end = 0;
    for (size_t i = 0; i < found.size(); ++i)
        if (kept[i])
            found[end++] = found[i];
    found.resize(end);
}

} // namespace

SimHessianDetector::SimHessianDetector(const HessianParams& hessianPar, const ShapeParams& shapePar,
                                       const SiftParams& siftPar)
    : HessianDetector(hessianPar)
    , SimShape(shapePar)
    , descriptor(siftPar)
{
    callback = this;
    shapeCallback = this;
}

void SimHessianDetector::detectPyramidKeypoints(const cv::Mat& input)
{
    image = input;
    // The last image's keys go now, not when the new ones are described: the
    // levels are given back before that, and the keys can take their room.
    keys = std::vector<Keypoint>();
    found.clear();
    HessianDetector::detectPyramidKeypoints(input);
    describeFoundKeypoints();
    // Held no longer than it is read: the caller may make its next image in
    // new room (of another size), which must not live beside this one.
    image.release();
}

void SimHessianDetector::onHessianKeypointDetected(float x, float y, float s, float, int type,
                                                   float response)
{
    found.push_back({x, y, s, type, response});
}

void SimHessianDetector::describeFoundKeypoints()
{
    if (keypointBound > 0) {
        // The bound counts the keypoints that are described.
        const SimShape shape(shapePar);
        found.erase(std::remove_if(found.begin(), found.end(),
                                   [&](const FoundKeypoint& f) { return shape.reachesOutside(image, f.x, f.y, f.s); }),
                    found.end());
        keepStrongest(found, size_t(keypointBound));
    }
    // Described in their places after the keys so far, then closed up.
    const size_t kept = keys.size();
    const int count = int(found.size());
    keys.resize(kept + found.size());
    Keypoint* described = keys.data() + kept;
    std::vector<unsigned char> fits(found.size(), 0);
    // Every keypoint is described on its own, so neither the split nor which
    // chunk's tools a chunk takes over can change a result.
    const int chunks = (count + describedPerChunk - 1) / describedPerChunk;
    // Making a chunk's tools costs about as much as describing a few of its
    // keypoints: each is made once per thread and passed on to later chunks.
    std::mutex idleLock;
    std::vector<std::unique_ptr<ChunkTools>> idle;
    forEachChunk(chunks, [&](int chunk) {
        std::unique_ptr<ChunkTools> tools;
        {
            const std::lock_guard<std::mutex> hold(idleLock);
            if (!idle.empty()) {
                tools = std::move(idle.back());
                idle.pop_back();
            }
        }
        if (!tools)
            tools = std::make_unique<ChunkTools>(descriptor, shapePar);
        SiftGroupDescription& group = tools->group;
        std::vector<SimShape>& shapes = tools->shapes;
        std::vector<const cv::Mat*>& patches = tools->patches;
        std::vector<int>& members = tools->members;
        int pending = 0;
        const auto describePending = [&]() {
            group.describe(patches.data(), pending);
            const size_t size = std::min(size_t(group.descriptorSize), size_t(siftDescriptorSize));
            for (int k = 0; k < pending; ++k) {
                const FoundKeypoint& f = found[size_t(members[size_t(k)])];
                Keypoint& key = described[members[size_t(k)]];
                key.x = f.x;
                key.y = f.y;
                key.scale = f.s;
                key.response = f.response;
                key.type = f.type;
                std::copy(group.descriptor(k), group.descriptor(k) + size, key.desc);
                fits[size_t(members[size_t(k)])] = 1;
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
            patches[size_t(pending)] = &shape.patch;
            members[size_t(pending)] = i;
            if (++pending == group.width())
                describePending();
        }
        if (pending > 0)
            describePending();
        const std::lock_guard<std::mutex> hold(idleLock);
        idle.push_back(std::move(tools));
    });
    size_t end = kept;
    for (size_t i = 0; i < found.size(); ++i) {
        if (!fits[i])
            continue;
        if (end != kept + i)
            keys[end] = described[i];
        ++end;
    }
    keys.resize(end);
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
