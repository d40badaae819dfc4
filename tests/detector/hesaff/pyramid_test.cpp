/*
 * Checks the numeric and image routines beneath the detector one at a time, from a small linear
 * solver through patch sampling and normalisation to smoothing and reusable storage. Expected
 * values are mostly worked out by hand on tiny inputs; for the smoothing they come from
 * cv::GaussianBlur. Larger inputs are random with a fixed seed, so a failure repeats. Where two
 * routes must give the same pixels, the tests compare bytes and allow no tolerance. The tests
 * share no state and can run in any order.
 */
#include "detector/hesaff/pyramid.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

namespace {

// The generator is seeded anew in each call, so equal sizes give equal images.
cv::Mat randomImage(int rows, int cols)
{
    cv::Mat image(rows, cols, CV_32F);
    cv::RNG rng(7);
    rng.fill(image, cv::RNG::UNIFORM, 0.0f, 255.0f);
    return image;
}

TEST(SolveLinear3x3, SolvesWithAndWithoutPivoting)
{
    // Row-major coefficients. In the second case the rows read x1 = 1, x0 = 2 and 2 x2 = 4, which
    // gives (2, 1, 2).
    struct Case {
        float A[9];
        float b[3];
        float x[3];
    };
    const Case cases[] = {
        {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 2, 3}, {1, 2, 3}},
        // A zero first pivot needs the row swap.
        {{0, 1, 0, 1, 0, 0, 0, 0, 2}, {1, 2, 4}, {2, 1, 2}},
        // Both columns pivot: rows (1 2 0), (3 1 1), (0 4 1).
        {{1, 2, 0, 3, 1, 1, 0, 4, 1}, {5, 6, 9}, {1, 2, 1}},
    };
    for (const Case& c : cases) {
        // The solver works in place and leaves the solution in b, so it gets copies of the
        // constant case.
        float A[9], b[3];
        std::copy(c.A, c.A + 9, A);
        std::copy(c.b, c.b + 3, b);
        solveLinear3x3(A, b);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(b[i], c.x[i], 1e-5) << "component " << i;
    }
}

// The second row is twice the first in A and in b, so elimination ends in 0 / 0. No error is
// reported; a caller has to test the result for finite values.
TEST(SolveLinear3x3, SingularMatrixGivesNonFiniteResult)
{
    float A[9] = {1, 2, 3, 2, 4, 6, 1, 1, 1};
    float b[3] = {1, 2, 3};
    solveLinear3x3(A, b);
    EXPECT_FALSE(std::isfinite(b[0]) && std::isfinite(b[1]) && std::isfinite(b[2]));
}

// The centre is (20, 20), the radius 20 and the weight exp(-d^2 / 360). Offsets 13 and 15 give d^2
// = 169 + 225 = 394, just inside. At d^2 = 400 the weight is already 0, so the bound is strict.
TEST(ComputeCircularGaussMask, WeightsInsideTheInscribedDiscOnly)
{
    cv::Mat mask(41, 41, CV_32F);
    computeCircularGaussMask(mask);
    struct Case {
        int row, col;
        float weight;
    };
    const Case cases[] = {
        {20, 20, 1.0f},
        {20 + 13, 20 + 15, std::exp(-394.0f / 360.0f)},
        {20, 20 + 19, std::exp(-361.0f / 360.0f)},
        {0, 20, 0.0f}, // distance^2 exactly 400
        {20, 40, 0.0f},
        {0, 0, 0.0f},
        {40, 40, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(mask.at<float>(c.row, c.col), c.weight) << c.row << ", " << c.col;
}

// The arguments after the image are the centre x and y, then the 2 x 2 map row by row. The middle
// of a 41-pixel patch is index 20, so its first sample falls on 50 - 20 = 30. A false result means
// no sample lay outside.
TEST(Interpolate, IdentityMapCopiesTheNeighbourhood)
{
    const cv::Mat image = randomImage(100, 100);
    cv::Mat patch(41, 41, CV_32F);
    EXPECT_FALSE(interpolate(image, 50, 50, 1, 0, 0, 1, patch));
    EXPECT_EQ(cv::norm(patch, image(cv::Rect(30, 30, 41, 41)), cv::NORM_INF), 0.0);
}

TEST(Interpolate, SamplesBetweenPixelsAreBilinear)
{
    cv::Mat image(4, 4, CV_32F);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            image.at<float>(r, c) = float(10 * r + c);
    cv::Mat patch(1, 1, CV_32F);
    EXPECT_FALSE(interpolate(image, 1.25f, 1.5f, 1, 0, 0, 1, patch));
    // The image is the plane 10 y + x, which bilinear sampling reproduces: 10 x 1.5 + 1.25 =
    // 16.25.
    EXPECT_FLOAT_EQ(patch.at<float>(0, 0), 16.25f);
}

// Patch index i maps to image coordinate 10 + i - 20, so index 10 is the first one inside. One
// outside sample makes the result true, yet the samples inside are still filled in.
TEST(Interpolate, SamplesOutsideTheImageAreZeroAndReported)
{
    const cv::Mat image = randomImage(100, 100);
    cv::Mat patch(41, 41, CV_32F);
    EXPECT_TRUE(interpolate(image, 10, 10, 1, 0, 0, 1, patch));
    EXPECT_EQ(patch.at<float>(0, 0), 0.0f);   // (-10, -10)
    EXPECT_EQ(patch.at<float>(20, 9), 0.0f);  // x = -1
    EXPECT_EQ(patch.at<float>(9, 20), 0.0f);  // y = -1
    EXPECT_EQ(patch.at<float>(10, 10), image.at<float>(0, 0));
    EXPECT_EQ(patch.at<float>(40, 40), image.at<float>(30, 30));
}

// A bilinear sample at x also uses column x + 1, which does not exist for the last column. That
// column therefore gives 0 even when x is a whole number.
TEST(Interpolate, LastColumnCountsAsOutside)
{
    const cv::Mat image = randomImage(100, 100);
    cv::Mat patch(41, 41, CV_32F);
    // Rightmost sample at x = 98: inside.
    EXPECT_FALSE(interpolate(image, 78, 50, 1, 0, 0, 1, patch));
    // Rightmost sample at x = 99 = cols - 1: outside, although it is a pixel.
    EXPECT_TRUE(interpolate(image, 79, 50, 1, 0, 0, 1, patch));
    EXPECT_EQ(patch.at<float>(20, 40), 0.0f);
    EXPECT_EQ(patch.at<float>(20, 39), image.at<float>(50, 98));
}

TEST(Interpolate, EvenPatchStaysInItsBounds)
{
    const cv::Mat image = randomImage(20, 20);
    cv::Mat patch(4, 6, CV_32F);
    EXPECT_FALSE(interpolate(image, 10, 10, 1, 0, 0, 1, patch));
    // cv::Size is width first, so 4 rows by 6 columns reads (6, 4).
    EXPECT_EQ(patch.size(), cv::Size(6, 4));
    // Centre at patch (2, 3).
    EXPECT_EQ(patch.at<float>(2, 3), image.at<float>(10, 10));
    // The centre index is half the size, so the first sample lies 2 rows and 3 columns before (10,
    // 10).
    EXPECT_EQ(patch.at<float>(0, 0), image.at<float>(8, 7));
}

TEST(Interpolate, UprightAndNegligiblyShearedMapsGiveTheSameSamples)
{
    // A shear of 1e-30 vanishes in x = centreX + m12 v + m11 u but takes the
    // sample-by-sample walk: both must agree to the bit, also on a row whose
    // y is exactly 0 and on rows and columns outside the image.
    const cv::Mat image = randomImage(60, 60);
    struct Case {
        float x, y, step;
    };
    const Case cases[] = {
        {30.3f, 27.7f, 13.0f / 41.0f}, // rows shared by several patch rows
        {29.9f, 30.1f, 71.0f / 41.0f}, // every patch row on its own rows
        {20.5f, 2.0f, 0.5f},           // y = 0 at v = -4, y < 0 above it
        {55.2f, 40.6f, 0.5f},          // columns past the last one
    };
    for (const Case& c : cases) {
        cv::Mat upright(41, 41, CV_32F), sheared(41, 41, CV_32F);
        const bool uprightOutside = interpolate(image, c.x, c.y, c.step, 0, 0, c.step, upright);
        const bool shearedOutside = interpolate(image, c.x, c.y, c.step, 1e-30f, 0, c.step, sheared);
        EXPECT_EQ(uprightOutside, shearedOutside) << c.x << ", " << c.y;
        // Newly created Mats are continuous, so one memcmp covers the whole patch. It also tells 0
        // from -0, which a comparison of floats would not.
        EXPECT_EQ(std::memcmp(upright.data, sheared.data, 41 * 41 * sizeof(float)), 0) << c.x << ", " << c.y;
    }
}

// The mask selects pixels and does not weight them: with weights 1 and 0.5 the mean would be 96.7,
// not 100. Each pixel, masked or not, becomes 128 + 50 (v - 100) / 10, so 105 gives 153, while 200
// gives 628 and is cut to 255, and 60 gives -72 and is cut to 0.
TEST(PhotometricallyNormalize, MapsToMean128Deviation50AndClamps)
{
    // Masked pixels 90 and 110: mean 100, deviation 10.
    cv::Mat image = (cv::Mat_<float>(1, 6) << 90, 110, 100, 200, 60, 105);
    const cv::Mat mask = (cv::Mat_<float>(1, 6) << 1, 0.5f, 0, 0, 0, 0);
    float mean = 0, deviation = 0;
    photometricallyNormalize(image, mask, mean, deviation);
    EXPECT_FLOAT_EQ(mean, 100.0f);
    EXPECT_FLOAT_EQ(deviation, 10.0f);
    const float expected[] = {78, 178, 128, 255, 0, 153};
    for (int j = 0; j < 6; ++j)
        EXPECT_FLOAT_EQ(image.at<float>(0, j), expected[j]) << "pixel " << j;
}

// A deviation of 0 cannot be divided by, so the image is left alone, even the 300 that clamping
// would have cut. The mean and deviation are still written, which the starting values of -1 bring
// out.
TEST(PhotometricallyNormalize, FlatMaskedPixelsLeaveTheImageUnchanged)
{
    struct Case {
        const char* name;
        cv::Mat mask;
        float mean;
    };
    const Case cases[] = {
        {"masked pixels all 7", (cv::Mat_<float>(1, 4) << 1, 1, 0, 0), 7.0f},
        {"no masked pixel", cv::Mat::zeros(1, 4, CV_32F), 0.0f},
    };
    for (const Case& c : cases) {
        cv::Mat image = (cv::Mat_<float>(1, 4) << 7, 7, 50, 300);
        const cv::Mat original = image.clone();
        float mean = -1, deviation = -1;
        photometricallyNormalize(image, c.mask, mean, deviation);
        EXPECT_EQ(mean, c.mean) << c.name;
        EXPECT_EQ(deviation, 0.0f) << c.name;
        EXPECT_EQ(cv::norm(image, original, cv::NORM_INF), 0.0) << c.name;
    }
}

// Odd sizes round down, so 5 x 7 becomes 2 x 3: rows 0 and 2, columns 0, 2 and 4. Row 4 and column
// 6 are dropped although their indices are even. Pixels are picked, not averaged.
TEST(HalfImage, TakesEverySecondPixelOfEvenRowsAndColumns)
{
    cv::Mat image(5, 7, CV_32F);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 7; ++c)
            image.at<float>(r, c) = float(10 * r + c);
    cv::Mat half;
    halfImage(image, half);
    ASSERT_EQ(half.size(), cv::Size(3, 2));
    const cv::Mat expected = (cv::Mat_<float>(2, 3) << 0, 2, 4, 20, 22, 24);
    EXPECT_EQ(cv::norm(half, expected, cv::NORM_INF), 0.0);
}

// Source pixels land on even rows and columns, and those between are averages: 22 is the mean of
// 0, 4, 40 and 44. Past the last row or column there is no neighbour to average with, so the edge
// value repeats.
TEST(DoubleImage, InterpolatesAndRepeatsTheLastRowAndColumn)
{
    const cv::Mat image = (cv::Mat_<float>(2, 3) << 0, 4, 8, 40, 44, 48);
    cv::Mat doubled;
    doubleImage(image, doubled);
    const cv::Mat expected = (cv::Mat_<float>(4, 6) <<
        0, 2, 4, 6, 8, 8,
        20, 22, 24, 26, 28, 28,
        40, 42, 44, 46, 48, 48,
        40, 42, 44, 46, 48, 48);
    ASSERT_EQ(doubled.size(), cv::Size(6, 4));
    EXPECT_EQ(cv::norm(doubled, expected, cv::NORM_INF), 0.0) << doubled;
}

TEST(GaussianBlurRows, GivesThePixelsOfOneCallFromTheRowsAroundThemAndKeepsAConstantImage)
{
    // Kernels of about six sigmas, made odd. Rows of a tall image are
    // smoothed in many bands, from held rows that reach just the kernel's
    // radius or the image's edge (with garbage past what they hold in the
    // storage), and must give the pixels of one call all the same.
    const std::pair<float, int> kernels[] = {{1.6f, 11}, {0.5f, 5}, {1.0f, 7}, {1.52f, 11}, {3.2f, 21}};
    // Shared by all the cases, so views are taken from storage that still holds pixels of earlier
    // ones.
    ImageStorage inputStorage, outputStorage;
    for (const cv::Mat& image : {randomImage(30, 30), randomImage(203, 45)}) {
        for (const auto& [sigma, size] : kernels) {
            cv::Mat expected;
            cv::GaussianBlur(image, expected, cv::Size(size, size), sigma, sigma, cv::BORDER_REPLICATE);
            const int radius = size / 2;
            EXPECT_EQ(blurRadius(sigma), radius) << sigma;
            const std::pair<int, int> spans[] = {{0, image.rows}, {0, 7}, {image.rows - 9, image.rows}, {8, 21}};
            for (const auto& [first, end] : spans) {
                // The held rows are clipped to the image. Rows 8 to 21 with a radius of 5 hold 3
                // to 26; rows 0 to 7 hold 0 to 12, and the replicated border supplies the rest.
                const int heldFirst = std::max(0, first - radius);
                const int heldEnd = std::min(image.rows, end + radius);
                // Fills the storage at full image size before the smaller view is taken from its
                // start, so that a read past the held rows meets -1000 and spoils the result.
                inputStorage.view(image.rows, image.cols, CV_32F).setTo(-1000);
                cv::Mat held = inputStorage.view(heldEnd - heldFirst, image.cols, CV_32F);
                image.rowRange(heldFirst, heldEnd).copyTo(held);
                cv::Mat fresh;
                cv::Mat reused = outputStorage.view(end - first, image.cols, CV_32F);
                const uchar* pixels = reused.data;
                gaussianBlurRows(held, heldFirst, image.rows, sigma, first, end, fresh);
                gaussianBlurRows(held, heldFirst, image.rows, sigma, first, end, reused);
                // An output that already has the right size must be written where it is. A
                // reallocation would give correct pixels but leave the storage unused.
                EXPECT_EQ(reused.data, pixels) << "the view is kept";
                const cv::Mat wanted = expected.rowRange(first, end).clone();
                for (const cv::Mat& blurred : {fresh, reused}) {
                    ASSERT_EQ(blurred.size(), wanted.size());
                    EXPECT_EQ(std::memcmp(blurred.data, wanted.data, wanted.total() * sizeof(float)), 0)
                        << image.size() << " " << sigma << " rows " << first << ".." << end;
                }
            }
        }
    }

    // Replicated borders: a constant image stays constant up to the edge.
    const cv::Mat flat(12, 12, CV_32F, cv::Scalar(9));
    cv::Mat blurred;
    gaussianBlurRows(flat, 0, flat.rows, 2.0f, 0, flat.rows, blurred);
    // A tolerance is needed because the rounded kernel weights need not sum to exactly 1.
    EXPECT_LT(cv::norm(blurred, flat, cv::NORM_INF), 1e-4);
    // The output still has 12 rows from the call above and has to become 2 rows here.
    gaussianBlurRows(flat, 0, flat.rows, 0.0f, 3, 5, blurred);
    EXPECT_EQ(cv::norm(blurred, flat.rowRange(3, 5), cv::NORM_INF), 0.0) << "no smoothing copies";
}

// Row ranges exclude their end. The first call lacks row 5 and the second row 24, so a gap of a
// single row is caught on either side.
TEST(GaussianBlurRowsDeathTest, RowsMissingAroundTheSmoothedOnesStopTheProgram)
{
    const cv::Mat image = randomImage(40, 10);
    cv::Mat out;
    // Rows 10..20 with a radius of 5 need rows 5..25.
    EXPECT_DEATH(gaussianBlurRows(image.rowRange(6, 25), 6, 40, 1.6f, 10, 20, out), "pyramid");
    EXPECT_DEATH(gaussianBlurRows(image.rowRange(5, 24), 5, 40, 1.6f, 10, 20, out), "pyramid");
}

// Views share one block of pixels, so writing through a new view overwrites what an earlier one
// shows. The 40 x 40 request exceeds the 20 x 30 one and makes the storage grow; the type may
// change from one request to the next.
TEST(ImageStorage, ViewsAreContinuousAndGrowOnlyWhenNeeded)
{
    ImageStorage storage;
    EXPECT_TRUE(storage.view(0, 5, CV_32F).empty());
    const cv::Mat large = storage.view(20, 30, CV_32F);
    const cv::Mat small = storage.view(7, 9, CV_32F);
    EXPECT_TRUE(small.isContinuous());
    EXPECT_EQ(small.size(), cv::Size(9, 7));
    EXPECT_EQ(small.data, large.data) << "the same pixels";
    const cv::Mat larger = storage.view(40, 40, CV_32F);
    EXPECT_EQ(larger.size(), cv::Size(40, 40));
    const cv::Mat bytes = storage.view(10, 10, CV_8U);
    EXPECT_EQ(bytes.type(), CV_8U);
    EXPECT_EQ(bytes.size(), cv::Size(10, 10));
}

} // namespace
