#include "detector/hesaff/sift_group.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "base/vector_builds.h"
#include "detector/hesaff/float_bits.h"

namespace {

using Build = SiftGroupDescription::Build;

// Every build that this processor runs.
std::vector<Build> buildsToCheck()
{
    std::vector<Build> builds = {Build::serial};
#if defined(__x86_64__)
    builds.push_back(Build::sse2);
    if (avx2Usable())
        builds.push_back(Build::avx2);
#endif
    return builds;
}

const char* nameOf(Build build)
{
    return build == Build::avx2 ? "avx2" : build == Build::sse2 ? "sse2" : "serial";
}

cv::Mat noise(int seed, float low, float high)
{
    cv::Mat patch(41, 41, CV_32F);
    cv::RNG(uint64(seed)).fill(patch, cv::RNG::UNIFORM, low, high);
    return patch;
}

// Intensity a + bx * column + by * row: one gradient direction everywhere.
cv::Mat ramp(float bx, float by)
{
    cv::Mat patch(41, 41, CV_32F);
    for (int r = 0; r < 41; ++r)
        for (int c = 0; c < 41; ++c)
            patch.at<float>(r, c) = 100.0f + bx * float(c) + by * float(r);
    return patch;
}

// Patches that reach each special case of the description: gradients along
// the axes and diagonals (angles on bin boundaries, fractions of 0, a lower
// bin of 7 whose upper one wraps to 0, zero components of the arctangent),
// saturation (clamped areas without gradient), flat and nearly flat patches
// (left as they are, all-zero descriptors), one strong blob (clipping),
// smoothed and raw noise.
std::vector<cv::Mat> specialPatches()
{
    std::vector<cv::Mat> patches = {ramp(1, 0), ramp(-1, 0), ramp(0, 1),  ramp(0, -1),
                                    ramp(1, 1), ramp(-1, 1), ramp(1, -1), ramp(-2, -2),
                                    ramp(30, 7)};
    patches.push_back(cv::Mat(41, 41, CV_32F, cv::Scalar(77)));
    cv::Mat almostFlat(41, 41, CV_32F, cv::Scalar(50));
    almostFlat.at<float>(20, 20) = 50.00002f; // deviation below the least
    patches.push_back(almostFlat);
    cv::Mat justNotFlat(41, 41, CV_32F, cv::Scalar(50));
    justNotFlat.at<float>(20, 20) = 50.01f;
    patches.push_back(justNotFlat);
    cv::Mat blob(41, 41, CV_32F, cv::Scalar(0));
    cv::circle(blob, cv::Point(14, 25), 5, cv::Scalar(255), cv::FILLED);
    patches.push_back(blob);
    cv::Mat steps(41, 41, CV_32F);
    for (int r = 0; r < 41; ++r)
        for (int c = 0; c < 41; ++c)
            steps.at<float>(r, c) = float(((r / 5 + c / 3) % 4) * 80);
    patches.push_back(steps);
    for (int seed = 1; seed <= 12; ++seed) {
        cv::Mat smooth = noise(seed, 0.0f, 255.0f);
        cv::GaussianBlur(smooth, smooth, cv::Size(0, 0), 0.5 + 0.3 * seed);
        patches.push_back(smooth);
        patches.push_back(noise(100 + seed, -5000.0f, 5000.0f)); // saturates when mapped
    }
    return patches;
}

struct SerialResult {
    std::vector<unsigned char> descriptor;
    std::vector<float> histogram; // as the quantisation reads it
};

SerialResult serialDescription(const cv::Mat& patch)
{
    SIFTDescriptor sift;
    cv::Mat copy = patch.clone();
    sift.computeSiftDescriptor(copy);
    SerialResult result;
    result.descriptor.assign(sift.vec.begin(), sift.vec.end());
    sift.weighHistogram(); // again, from the gradients the description left
    result.histogram = sift.vec;
    return result;
}

// Describes the patches in groups of `count` (the last one partial) and
// compares every descriptor with the serial one, and with lanes the
// histograms before quantisation too, bit for bit: a difference of rounding
// seldom shows in the quantised values.
void expectSerialDescriptors(Build build, const std::vector<cv::Mat>& patches, int count)
{
    SiftGroupDescription group(SIFTDescriptor(), build);
    ASSERT_LE(count, group.width());
    for (size_t first = 0; first < patches.size(); first += size_t(count)) {
        std::vector<const cv::Mat*> members;
        std::vector<cv::Mat> originals;
        for (size_t k = first; k < std::min(patches.size(), first + size_t(count)); ++k) {
            members.push_back(&patches[k]);
            originals.push_back(patches[k].clone());
        }
        group.describe(members.data(), int(members.size()));
        for (size_t k = 0; k < members.size(); ++k) {
            const cv::Mat& patch = patches[first + k];
            const SerialResult expected = serialDescription(patch);
            ASSERT_EQ(int(expected.descriptor.size()), group.descriptorSize);
            EXPECT_TRUE(std::equal(expected.descriptor.begin(), expected.descriptor.end(), group.descriptor(int(k))))
                << nameOf(build) << ", groups of " << count << ", patch " << first + k;
            const bool laneTookIt = build != Build::serial && patch.isContinuous() && patch.type() == CV_32F &&
                                    patch.rows == 41 && patch.cols == 41;
            for (int v = 0; laneTookIt && v < group.descriptorSize; ++v)
                ASSERT_EQ(bitsOf(group.histogramValue(int(k), v)), bitsOf(expected.histogram[size_t(v)]))
                    << nameOf(build) << ", groups of " << count << ", patch " << first + k << ", value " << v;
            EXPECT_EQ(cv::norm(originals[k], patch, cv::NORM_INF), 0.0) << "patch changed";
        }
    }
}

TEST(SiftGroupDescription, EveryBuildGivesTheSerialDescriptorsOfSpecialPatches)
{
    const std::vector<cv::Mat> patches = specialPatches();
    for (Build build : buildsToCheck()) {
        SiftGroupDescription group(SIFTDescriptor(), build);
        EXPECT_EQ(group.width(), build == Build::avx2 ? 8 : build == Build::sse2 ? 4 : 1);
        // Full groups, and partial ones in every position of the patches.
        for (int count = 1; count <= group.width(); ++count)
            expectSerialDescriptors(build, patches, count);
    }
}

TEST(SiftGroupDescription, PatchesTheLanesDoNotTakeAreDescribedAlone)
{
    // Beside lanes with patches: a patch of another size and one of another
    // type (all-zero descriptors), and one that is a view into a larger
    // image, whose rows are not contiguous.
    const cv::Mat large = noise(7, 0.0f, 255.0f).t();
    cv::Mat wider(45, 47, CV_32F);
    cv::RNG(8).fill(wider, cv::RNG::UNIFORM, 0.0f, 255.0f);
    cv::Mat wrongType;
    noise(9, 0.0f, 255.0f).convertTo(wrongType, CV_64F);
    const std::vector<cv::Mat> patches = {noise(1, 0.0f, 255.0f), cv::Mat(40, 41, CV_32F, cv::Scalar(9)),
                                          wrongType, wider(cv::Rect(3, 2, 41, 41)), large};
    for (Build build : buildsToCheck())
        expectSerialDescriptors(build, patches, std::min(int(patches.size()),
                                                         SiftGroupDescription(SIFTDescriptor(), build).width()));
}

TEST(SiftGroupDescription, SettingsTheLanesDoNotTakeAreDescribedSerially)
{
    SiftParams par;
    par.angleBins = 6;
    SiftGroupDescription group(SIFTDescriptor(par), SiftGroupDescription::fastestBuild(SiftParams()));
    EXPECT_EQ(group.width(), 1);
    EXPECT_EQ(SiftGroupDescription::fastestBuild(par), Build::serial);
    const cv::Mat patch = noise(3, 0.0f, 255.0f);
    const cv::Mat* members[1] = {&patch};
    group.describe(members, 1);
    SIFTDescriptor sift(par);
    cv::Mat copy = patch.clone();
    sift.computeSiftDescriptor(copy);
    ASSERT_EQ(group.descriptorSize, 4 * 4 * 6);
    for (int v = 0; v < group.descriptorSize; ++v)
        EXPECT_EQ(group.descriptor(0)[v], sift.vec[size_t(v)]) << v;
}

} // namespace
