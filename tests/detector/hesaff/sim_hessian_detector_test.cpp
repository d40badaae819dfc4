/*
 * Checks the square sampled around a keypoint and the keys built from it. Ramp images first pin
 * down where SimShape samples and when a region counts as outside the image. The detector tests
 * then rebuild the expected keys step by step: a plain HessianDetector reports keypoints to a
 * Recorder, SimShape drops those reaching outside, and SIFTDescriptor describes the remaining
 * patches. SimHessianDetector has to give the same keys in the same order. The other tests compare
 * its own runs with a bound, a shifted pattern or reused storage, and check the exported text.
 */
#include "detector/hesaff/sim_hessian_detector.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "blob_pattern.h"

namespace {

// Each pixel holds its own column number, so a value interpolated from this image tells the x
// coordinate at which it was sampled.
cv::Mat horizontalRamp(int rows, int cols)
{
    cv::Mat image(rows, cols, CV_32F);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            image.at<float>(r, c) = float(c);
    return image;
}

TEST(SimShape, UnitScaleSamplesAThirteenPixelSquare)
{
    // r = ceil(5.196152) = 6: 13 pixels sampled in 41 steps of 13/41.
    SimShape shape;
    // The result is true when the region reaches outside the image, so false here means that the
    // whole square was sampled from inside.
    EXPECT_FALSE(shape.normalize(horizontalRamp(30, 30), 15, 15, 1));
    const float halfWidth = 20 * 13.0f / 41.0f;
    // The patch centre is index 20, so column 0 lies 20 steps to the left: 15 - 6.34 = 8.66, and
    // column 40 mirrors it at 21.34.
    EXPECT_NEAR(shape.patch.at<float>(20, 0), 15 - halfWidth, 1e-4);
    EXPECT_NEAR(shape.patch.at<float>(20, 40), 15 + halfWidth, 1e-4);
    EXPECT_NEAR(shape.patch.at<float>(20, 20), 15, 1e-4);
}

TEST(SimShape, RegionReachingOutsideTheImageIsReported)
{
    // Half width of the sampled square at s = 1: 20 * 13 / 41 = 6.34.
    const cv::Mat image = horizontalRamp(30, 30);
    struct Case {
        float x, y;
        bool outside;
    };
    // The limits are the pixel centres 0 and 29: 6.3 - 6.34 falls just below 0, while 22.6 + 6.34
    // = 28.94 still fits and 22.7 + 6.34 = 29.04 does not.
    const Case cases[] = {
        {7.0f, 15, false}, {6.3f, 15, true}, {15, 6.3f, true},
        {22.6f, 15, false}, {22.7f, 15, true}, {15, 22.7f, true},
    };
    for (const Case& c : cases) {
        SimShape shape;
        EXPECT_EQ(shape.normalize(image, c.x, c.y, 1), c.outside) << c.x << ", " << c.y;
        EXPECT_EQ(shape.reachesOutside(image, c.x, c.y, 1), c.outside) << c.x << ", " << c.y;
    }
    // The outermost samples tell what the whole patch does, at every scale
    // and on every side.
    SimShape shape;
    cv::RNG random(3);
    for (int n = 0; n < 4000; ++n) {
        const float s = random.uniform(0.5f, 3.0f);
        // Centres range past both ends of the valid 0 to 29, so regions crossing each side occur.
        // The fixed seed repeats the same 4000 cases in every run.
        const float x = random.uniform(-2.0f, 32.0f), y = random.uniform(-2.0f, 32.0f);
        ASSERT_EQ(shape.reachesOutside(image, x, y, s), shape.normalize(image, x, y, s)) << x << ", " << y << ", " << s;
    }
}

struct Found {
    float x, y, s;
    int type;
    float response;
};

// Keeps keypoints in the order they are reported, which the tests below rely on when they compare
// by index. The unnamed float is not recorded.
struct Recorder : HessianKeypointCallback {
    void onHessianKeypointDetected(float x, float y, float s, float, int type, float response) override
    {
        found.push_back({x, y, s, type, response});
    }
    std::vector<Found> found;
};

TEST(SimHessianDetector, DescribesEveryKeypointWhoseRegionFitsTheImage)
{
    const cv::Mat image = BlobPattern().image();
    HessianDetector plain{HessianParams{}};
    Recorder recorder;
    // The callback has to be set before detection, since its calls are all that fills the
    // recorder.
    plain.callback = &recorder;
    plain.detectPyramidKeypoints(image);

    SimHessianDetector detector(HessianParams{}, ShapeParams{}, SiftParams{});
    detector.detectPyramidKeypoints(image);

    std::vector<Found> inside;
    SimShape shape;
    // True means outside, so the negation keeps the keypoints whose full square lies in the image.
    for (const Found& f : recorder.found)
        if (!shape.normalize(image, f.x, f.y, f.s))
            inside.push_back(f);
    ASSERT_FALSE(inside.empty());
    // At least one keypoint must have been dropped, or a detector that never filters would pass
    // too.
    ASSERT_LT(inside.size(), recorder.found.size()); // the coarse saddles reach out
    ASSERT_EQ(detector.keys.size(), inside.size());
    for (size_t i = 0; i < inside.size(); ++i) {
        const Keypoint& key = detector.keys[i];
        EXPECT_EQ(key.x, inside[i].x);
        EXPECT_EQ(key.y, inside[i].y);
        EXPECT_EQ(key.scale, inside[i].s);
        EXPECT_EQ(key.type, inside[i].type);
        EXPECT_EQ(key.response, inside[i].response);
        // No affine matrix is expected in these keys; entries left at zero add up to zero.
        EXPECT_EQ(key.m11 + key.m12 + key.m21 + key.m22, 0.0f);
        // A flat or unusable patch gives an all-zero descriptor, so a positive sum shows that a
        // real patch was described.
        int sum = 0;
        for (unsigned char v : key.desc)
            sum += v;
        EXPECT_GT(sum, 0) << "keypoint " << i;
    }
}

TEST(SimHessianDetector, ManyKeypointsGetTheDescriptorsOfASerialDescriptionInTheirOrder)
{
    // Smoothed noise: hundreds of keypoints, described on several threads.
    cv::Mat image(200, 240, CV_32F);
    cv::RNG random(5);
    random.fill(image, cv::RNG::UNIFORM, 0.0f, 255.0f);
    cv::GaussianBlur(image, image, cv::Size(0, 0), 2.0);

    HessianDetector plain{HessianParams{}};
    Recorder recorder;
    plain.callback = &recorder;
    plain.detectPyramidKeypoints(image);
    std::vector<Keypoint> expected;
    SimShape shape;
    SIFTDescriptor sift;
    for (const Found& f : recorder.found) {
        if (shape.normalize(image, f.x, f.y, f.s))
            continue;
        sift.computeSiftDescriptor(shape.patch);
        // Only position and descriptor are filled in, as nothing else of these keys is compared.
        Keypoint key{};
        key.x = f.x;
        key.y = f.y;
        for (int i = 0; i < siftDescriptorSize; ++i)
            key.desc[i] = static_cast<unsigned char>(sift.vec[size_t(i)]);
        expected.push_back(key);
    }
    ASSERT_GT(expected.size(), 300u);

    SimHessianDetector detector(HessianParams{}, ShapeParams{}, SiftParams{});
    detector.detectPyramidKeypoints(image);
    ASSERT_EQ(detector.keys.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(detector.keys[i].x, expected[i].x) << i;
        ASSERT_EQ(detector.keys[i].y, expected[i].y) << i;
        ASSERT_TRUE(std::equal(expected[i].desc, expected[i].desc + siftDescriptorSize, detector.keys[i].desc)) << i;
    }
}

// With a bound, the keys are those of the unbounded detector that have the
// largest response magnitudes, in the same order and with the same values.
TEST(SimHessianDetector, KeypointBoundKeepsTheStrongestKeysInTheirOrder)
{
    cv::Mat image(160, 200, CV_32F);
    cv::RNG(9).fill(image, cv::RNG::UNIFORM, 0.0f, 255.0f);
    cv::GaussianBlur(image, image, cv::Size(0, 0), 2.0);
    SimHessianDetector unbounded(HessianParams{}, ShapeParams{}, SiftParams{});
    unbounded.detectPyramidKeypoints(image);
    const std::vector<Keypoint>& all = unbounded.keys;
    // More than 100 keys make the bounds 1, 40 and size - 1 all drop something.
    ASSERT_GT(all.size(), 100u);

    // The last bound exceeds the number of keys and must change nothing; size - 1 must drop
    // exactly one.
    const int bounds[] = {1, 40, int(all.size()) - 1, int(all.size()) + 1000};
    for (int bound : bounds) {
        SimHessianDetector detector(HessianParams{}, ShapeParams{}, SiftParams{});
        detector.keypointBound = bound;
        detector.detectPyramidKeypoints(image);
        const std::vector<Keypoint>& kept = detector.keys;
        ASSERT_EQ(kept.size(), std::min(all.size(), size_t(bound))) << bound;
        // Starts at infinity so that the first kept key replaces it.
        float weakestKept = HUGE_VALF;
        size_t next = 0;
        std::vector<unsigned char> inKept(all.size(), 0);
        for (const Keypoint& key : kept) {
            // The search only moves forward. If the kept keys were all[3] and then all[1], next
            // would already be 4, run to the end and fail the assertion below.
            while (next < all.size() && !(all[next].x == key.x && all[next].y == key.y))
                ++next;
            ASSERT_LT(next, all.size()) << "bound " << bound << ": a key out of order or not found";
            ASSERT_TRUE(std::equal(key.desc, key.desc + siftDescriptorSize, all[next].desc));
            // Stepping past the matched key keeps one entry from serving two kept keys.
            inKept[next++] = 1;
            weakestKept = std::min(weakestKept, std::fabs(key.response));
        }
        for (size_t i = 0; i < all.size(); ++i) {
            if (!inKept[i]) {
                // Equality is allowed because keys of equal magnitude may fall on either side of
                // the bound.
                EXPECT_LE(std::fabs(all[i].response), weakestKept) << "bound " << bound << ", key " << i;
            }
        }
    }
}

TEST(SimHessianDetector, BlobDescriptorDoesNotDependOnItsPosition)
{
    // The same blob shifted by whole pixels gives the same descriptor.
    auto describe = [](float shift) {
        BlobPattern pattern;
        // The blobs have to be moved before image() is called, so that the pattern is drawn at the
        // new place.
        for (BlobPattern::Blob& b : pattern.blobs) {
            b.x += shift;
            b.y += shift;
        }
        const cv::Mat image = pattern.image();
        SimHessianDetector detector(HessianParams{}, ShapeParams{}, SiftParams{});
        detector.detectPyramidKeypoints(image);
        return detector.keys;
    };
    const std::vector<Keypoint> a = describe(0), b = describe(1);
    ASSERT_FALSE(a.empty());
    const Keypoint& first = a[0];
    const Keypoint* match = nullptr;
    // The counterpart lies one pixel further in x and y. The pointer refers into b, which lives
    // until the test ends.
    for (const Keypoint& k : b)
        if (std::abs(k.x - first.x - 1) < 0.01f && std::abs(k.y - first.y - 1) < 0.01f)
            match = &k;
    ASSERT_NE(match, nullptr);
    // Values are rounded down to integers, so a tiny difference can shift one by a whole step:
    // 101.999 gives 101, but 102.0 gives 102.
    for (int i = 0; i < siftDescriptorSize; ++i)
        EXPECT_NEAR(match->desc[i], first.desc[i], 1) << "value " << i;
}

TEST(SimHessianDetector, ReusedDetectorGivesTheKeysOfAFreshOne)
{
    // Images larger and smaller than the one before, one without keypoints
    // and one too small for an octave: the storage kept from an earlier
    // image, whatever its size, changes nothing.
    const auto noise = [](int rows, int cols, int seed) {
        cv::Mat image(rows, cols, CV_32F);
        cv::RNG(uint64(seed)).fill(image, cv::RNG::UNIFORM, 0.0f, 255.0f);
        cv::GaussianBlur(image, image, cv::Size(0, 0), 2.0);
        return image;
    };
    // Sizes go up and down on purpose, and a normal image follows the 8 x 8 one to show that
    // detection recovers after an image that yields nothing.
    const cv::Mat images[] = {noise(120, 160, 1), noise(200, 150, 2), cv::Mat(90, 90, CV_32F, cv::Scalar(40)),
                              noise(64, 80, 3), cv::Mat(8, 8, CV_32F, cv::Scalar(1)), noise(130, 170, 4)};
    SimHessianDetector reused(HessianParams{}, ShapeParams{}, SiftParams{});
    for (size_t n = 0; n < std::size(images); ++n) {
        SimHessianDetector fresh(HessianParams{}, ShapeParams{}, SiftParams{});
        fresh.detectPyramidKeypoints(images[n]);
        reused.detectPyramidKeypoints(images[n]);
        ASSERT_EQ(reused.keys.size(), fresh.keys.size()) << "image " << n;
        for (size_t i = 0; i < fresh.keys.size(); ++i) {
            const Keypoint& a = reused.keys[i];
            const Keypoint& b = fresh.keys[i];
            // Floats are compared exactly: leftover storage may not alter even the last bit of a
            // position or response.
            ASSERT_TRUE(a.x == b.x && a.y == b.y && a.scale == b.scale && a.response == b.response &&
                        a.type == b.type && std::equal(a.desc, a.desc + siftDescriptorSize, b.desc))
                << "image " << n << ", key " << i;
        }
    }
}

TEST(SimHessianDetector, ExportWithoutKeypointsIsTwoLines)
{
    SimHessianDetector detector(HessianParams{}, ShapeParams{}, SiftParams{});
    std::ostringstream out;
    detector.exportKeypoints(out);
    // The descriptor length comes first, then the number of keys.
    EXPECT_EQ(out.str(), "128\n0\n");
}

TEST(SimHessianDetector, ExportWritesPositionShapeAndDescriptor)
{
    SimHessianDetector detector(HessianParams{}, ShapeParams{}, SiftParams{});
    Keypoint key{};
    key.x = 1.5f;
    key.y = 2;
    key.scale = 1;
    key.desc[0] = 7;
    key.desc[127] = 255;
    // Keys are put in directly, so the export is tested without any detection.
    detector.keys.push_back(key);
    std::ostringstream out;
    detector.exportKeypoints(out);

    // The matrix entries of the key are zero, so the shape comes from the scale: 5.196152 squared
    // is 27, and 1 / 27 prints as 0.037037. Equal outer terms with 0 between them describe a
    // circle.
    std::string expected = "128\n1\n1.5 2 0.037037 0 0.037037 7";
    for (int i = 1; i < 127; ++i)
        expected += " 0";
    expected += " 255\n";
    EXPECT_EQ(out.str(), expected);
}

} // namespace
