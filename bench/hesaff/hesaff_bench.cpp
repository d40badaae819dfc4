// Hessian keypoints with SIFT description of one frame, as the detector runs
// them: a real first frame of the given size when the sequences are present,
// else a synthetic textured image. Also the SIFT description of patch groups,
// and the gradient angles of one patch, exact vector code against the C
// library.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "detector/hesaff/exact_atan.h"
#include "detector/hesaff/sift_group.h"
#include "detector/hesaff/sim_hessian_detector.h"

namespace {

// Mean of the three colour planes, as the detector makes its float image.
cv::Mat channelMean(const cv::Mat& bgr)
{
    cv::Mat out(bgr.size(), CV_32F);
    for (int r = 0; r < bgr.rows; ++r) {
        const cv::Vec3b* in = bgr.ptr<cv::Vec3b>(r);
        float* row = out.ptr<float>(r);
        for (int c = 0; c < bgr.cols; ++c)
            row[c] = (float(in[c][0]) + float(in[c][1]) + float(in[c][2])) / 3.0f;
    }
    return out;
}

cv::Mat syntheticTexture(int rows, int cols)
{
    cv::Mat noise(rows, cols, CV_32F);
    cv::RNG rng(12345);
    rng.fill(noise, cv::RNG::UNIFORM, 0.0f, 255.0f);
    cv::GaussianBlur(noise, noise, cv::Size(0, 0), 2.0);
    cv::normalize(noise, noise, 0, 255, cv::NORM_MINMAX);
    return noise;
}

cv::Mat frame(const std::string& sequence, int rows, int cols, std::string& source)
{
    const cv::Mat bgr = cv::imread(std::string(TRACKER_SEQUENCES_DIR) + "/" + sequence + "/color/00000001.jpg");
    if (bgr.rows == rows && bgr.cols == cols && bgr.type() == CV_8UC3) {
        source = sequence;
        return channelMean(bgr);
    }
    source = "synthetic";
    return syntheticTexture(rows, cols);
}

void detectAndDescribe(benchmark::State& state, const std::string& sequence, int rows, int cols)
{
    std::string source;
    const cv::Mat image = frame(sequence, rows, cols, source);
    size_t keypoints = 0;
    // One detector for every frame, as the tracker keeps it.
    SimHessianDetector detector(HessianParams{}, ShapeParams{}, SiftParams{});
    for (auto _ : state) {
        detector.detectPyramidKeypoints(image);
        keypoints = detector.keys.size();
        benchmark::DoNotOptimize(detector.keys.data());
    }
    state.counters["keypoints"] = double(keypoints);
    state.SetLabel(source);
}

// Gradient components of a 41 x 41 patch: differences of intensities.
void patchGradients(std::vector<float>& y, std::vector<float>& x)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> intensity(0.0f, 255.0f);
    for (int i = 0; i < 41 * 41; ++i) {
        y.push_back(intensity(random) - intensity(random));
        x.push_back(intensity(random) - intensity(random));
    }
}

void patchAnglesExact(benchmark::State& state)
{
    std::vector<float> y, x;
    patchGradients(y, x);
    std::vector<float> angle(y.size());
    for (auto _ : state) {
        exactAtan2(y.data(), x.data(), angle.data(), int(y.size()));
        benchmark::DoNotOptimize(angle.data());
    }
}

void patchAnglesLibrary(benchmark::State& state)
{
    std::vector<float> y, x;
    patchGradients(y, x);
    std::vector<float> angle(y.size());
    for (auto _ : state) {
        for (size_t i = 0; i < y.size(); ++i)
            angle[i] = std::atan2(y[i], x[i]);
        benchmark::DoNotOptimize(angle.data());
    }
}

// SIFT descriptors of smoothed-noise patches, a group at a time as the
// detector makes them; per patch.
void describePatchGroups(benchmark::State& state)
{
    std::vector<cv::Mat> patches;
    for (int k = 0; k < 64; ++k) {
        cv::Mat patch(41, 41, CV_32F);
        cv::RNG(uint64(k + 1)).fill(patch, cv::RNG::UNIFORM, 0.0f, 255.0f);
        cv::GaussianBlur(patch, patch, cv::Size(0, 0), 1.5);
        patches.push_back(patch);
    }
    SiftGroupDescription group{SIFTDescriptor()};
    std::vector<const cv::Mat*> members;
    for (auto _ : state) {
        for (size_t first = 0; first < patches.size(); first += size_t(group.width())) {
            members.clear();
            for (size_t k = first; k < std::min(patches.size(), first + size_t(group.width())); ++k)
                members.push_back(&patches[k]);
            group.describe(members.data(), int(members.size()));
            benchmark::DoNotOptimize(group.descriptor(0));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(patches.size()));
}

BENCHMARK(describePatchGroups);
BENCHMARK(patchAnglesExact);
BENCHMARK(patchAnglesLibrary);
BENCHMARK_CAPTURE(detectAndDescribe, 640x480, std::string("book"), 480, 640)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(detectAndDescribe, 1280x720, std::string("ball1"), 720, 1280)->Unit(benchmark::kMillisecond);

} // namespace
