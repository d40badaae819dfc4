/*
 * Runs the Hessian detector on synthetic images and compares the reported keypoints with known
 * geometry, then drives its refinement step alone on response levels built from formulas.
 * Keypoints come back through a callback that appends them to a list in the order of the calls.
 * The whole-detector tests share a helper that builds a detector, attaches the callback and
 * returns that list. The refinement tests fill the detector's response, smoothed and visited
 * images by hand, which has to happen before the step is called.
 */
#include "detector/hesaff/hessian_detector.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "blob_pattern.h"
#include "frames.h"

namespace {

struct Found {
    float x, y, s, pixelDistance;
    int type;
    float response;
};

// Keeps keypoints in the order reported, so two runs can be compared index by index. The detector
// is given a plain pointer to it, so it has to stay alive while detection runs.
struct Recorder : HessianKeypointCallback {
    void onHessianKeypointDetected(float x, float y, float s, float pixelDistance, int type,
                                   float response) override
    {
        found.push_back({x, y, s, pixelDistance, type, response});
    }
    std::vector<Found> found;
};

// Uses a fresh detector and recorder for each call, so neither visited marks nor keypoints carry
// over between images. The callback starts out null and is attached before detection.
std::vector<Found> detect(const cv::Mat& image, const HessianParams& params = {}, int bandsPerStep = 2)
{
    HessianDetector detector{params};
    detector.bandsPerStep = bandsPerStep;
    Recorder recorder;
    detector.callback = &recorder;
    detector.detectPyramidKeypoints(image);
    return recorder.found;
}

TEST(HessianDetector, DerivesItsLimitsFromTheParameters)
{
    const HessianDetector detector{HessianParams{}};
    // 12.1 is 11^2 / 10, the value of trace^2 / determinant for two curvatures in the ratio 10 to
    // 1.
    EXPECT_FLOAT_EQ(detector.edgeScoreLimit, 12.1f);
    EXPECT_NEAR(detector.minResponse, 11.650844f, 1e-5);
    // Here 0.8 of minResponse: 0.8 x 11.650844 = 9.320675.
    EXPECT_NEAR(detector.positiveLimit, 9.320675f, 1e-5);
    EXPECT_EQ(detector.negativeLimit, -detector.positiveLimit);
    EXPECT_EQ(detector.callback, nullptr);
}

// Bright blobs are expected as type 0, dark ones as type 1 and the saddle as type 2. The response
// is positive where both curvatures have the same sign, as on a blob, and negative where they
// differ, as in the middle of the square.
TEST(HessianDetector, BlobsAndSaddleHaveTheirTypes)
{
    const BlobPattern pattern;
    const std::vector<Found> found = detect(pattern.image());

    struct Expected {
        const char* what;
        float x, y;
        int type;
        bool positive;
    };
    std::vector<Expected> expected;
    for (const BlobPattern::Blob& b : pattern.blobs)
        expected.push_back({b.sign > 0 ? "bright blob" : "dark blob", b.x, b.y, b.sign > 0 ? 0 : 1, true});
    expected.push_back({"saddle", BlobPattern::centre, BlobPattern::centre, 2, false});

    // Takes the keypoint closest in position, whatever its scale. Further keypoints elsewhere in
    // the image do not fail the test.
    for (const Expected& e : expected) {
        const Found* nearest = nullptr;
        float best = std::numeric_limits<float>::max();
        for (const Found& f : found) {
            const float d = std::hypot(f.x - e.x, f.y - e.y);
            if (d < best) {
                best = d;
                nearest = &f;
            }
        }
        // Stops the test before the dereference below when nothing was found.
        ASSERT_NE(nearest, nullptr);
        EXPECT_LT(best, 0.5f) << e.what;
        EXPECT_EQ(nearest->type, e.type) << e.what;
        EXPECT_EQ(nearest->response > 0, e.positive) << e.what;
    }
}

TEST(HessianDetector, StepsOfAnyHeightGiveTheKeypointsOfWholeLevels)
{
    // Steps of one and three bands slide the levels' rows down each octave;
    // one step of all the bands holds every level whole.
    HessianParams doubled;
    doubled.doubleInput = 1;
    HessianParams twoScales;
    twoScales.scalesPerOctave = 2;
    HessianParams wideWindow;
    wideWindow.useExtremumRadius = true;
    wideWindow.extremumRadius = 2;
    HessianParams unsmoothed;
    unsmoothed.baseSigma = 0.4f;
    const std::pair<const char*, HessianParams> cases[] = {
        {"defaults", {}}, {"doubled input", doubled}, {"two scales", twoScales},
        {"extremum radius 2", wideWindow}, {"base below the present blur", unsmoothed}};
    cv::Mat image;
    // Converted because the detector returns nothing for an image that is not CV_32F.
    texturedFrame(150, 230, 1).convertTo(image, CV_32F);
    for (const auto& [name, params] : cases) {
        const std::vector<Found> whole = detect(image, params, 1000);
        // Keeps the comparison from passing on two empty or nearly empty lists.
        EXPECT_GT(whole.size(), 20u) << name;
        for (int bands : {1, 3}) {
            const std::vector<Found> stepped = detect(image, params, bands);
            ASSERT_EQ(stepped.size(), whole.size()) << name << ", " << bands << " bands a step";
            for (size_t i = 0; i < whole.size(); ++i) {
                const Found& a = stepped[i];
                const Found& b = whole[i];
                // Exact equality at the same index: the step height may change neither a value nor
                // the order in which keypoints are reported.
                EXPECT_TRUE(a.x == b.x && a.y == b.y && a.s == b.s && a.type == b.type &&
                            a.response == b.response && a.pixelDistance == b.pixelDistance)
                    << name << ", " << bands << " bands a step, keypoint " << i;
            }
        }
    }
}

// The scale-normalised Hessian determinant of a Gaussian blob peaks where the smoothing sigma
// equals the blob's own, so s should come out near 3. Saddles are skipped, having no such size.
TEST(HessianDetector, BlobScaleFollowsItsSize)
{
    const BlobPattern pattern;
    for (const Found& f : detect(pattern.image()))
        if (f.type != 2) {
            EXPECT_NEAR(f.s, BlobPattern::sigma, 0.3f);
            EXPECT_EQ(f.pixelDistance, 1.0f);
        }
}

// The limit of 12 is 2 x 5 + 2, for a border of 5. The 13 x 12 case shows that one short side is
// enough to stop. A constant image has no keypoints to look at, so the size of the visited image
// tells whether an octave ran.
TEST(HessianDetector, OctavesRunWhileBothSidesExceedTwiceTheBorderPlusTwo)
{
    struct Case {
        int rows, cols;
        bool processed;
    };
    const Case cases[] = {{13, 13, true}, {12, 12, false}, {13, 12, false}, {0, 0, false}};
    for (const Case& c : cases) {
        HessianDetector detector{HessianParams{}};
        detector.detectPyramidKeypoints(cv::Mat(c.rows, c.cols, CV_32F, cv::Scalar(100)));
        // One octave of 13 x 13; its half (6 x 6) is too small for a second.
        EXPECT_EQ(detector.visited.size(), c.processed ? cv::Size(c.cols, c.rows) : cv::Size())
            << c.rows << " x " << c.cols;
    }
}

TEST(HessianDetector, NonFloatImageGivesNoKeypoints)
{
    cv::Mat image;
    BlobPattern().image().convertTo(image, CV_8U);
    EXPECT_TRUE(detect(image).empty());
}

// Construction accepts the border; the check comes with detection. The pattern matches the source
// path and the text of the condition, so moving that file or rewording the check changes what this
// test needs.
TEST(HessianDetectorDeathTest, BorderBelowTwoStopsTheProgram)
{
    HessianParams params;
    params.border = 1;
    HessianDetector detector{params};
    EXPECT_DEATH(detector.detectPyramidKeypoints(BlobPattern().image()),
                 "src/detector/hesaff/pyramid.*par.border >= 2");
}

// Refinement on hand-made response levels: the current level is a quadratic
// peak, the levels below and above are it plus constants.
class LocalizeKeypoint : public ::testing::Test {
protected:
    static constexpr int size = 15;

    // Both outer levels are the current one plus a constant, so the scale offset follows from the
    // constants alone: the slope is (above - below) / 2 and the second difference above + below.
    // For 1 and -2 these are 1.5 and -1, an offset of 1.5; for 1 and -1.9 they are 1.45 and -0.9,
    // about 1.61.
    void setLevels(float peakRow, float peakCol, float rowCurvature, float colCurvature, float above,
                   float below)
    {
        detector.responseCurrent.create(size, size, CV_32F);
        for (int r = 0; r < size; ++r)
            for (int c = 0; c < size; ++c)
                detector.responseCurrent.at<float>(r, c) =
                    100.0f - colCurvature * (c - peakCol) * (c - peakCol) -
                    rowCurvature * (r - peakRow) * (r - peakRow);
        detector.responseAbove = detector.responseCurrent + above;
        detector.responseBelow = detector.responseCurrent + below;
        detector.smoothed = cv::Mat::zeros(size, size, CV_32F);
        // Clearing the marks lets a test refine to the same pixel again after another call of
        // setLevels.
        detector.visited = cv::Mat::zeros(size, size, CV_8U);
    }

    HessianDetector detector{HessianParams{}};
    Recorder recorder;
    void SetUp() override { detector.callback = &recorder; }
};

// The edge-like case has a ratio of 20, so trace^2 / determinant is 21^2 / 20 = 22.05, above the
// limit of 12.1. In the case at cols - 3 the start column is 15 - 3 = 12 and the peak at 13.2 asks
// for one more step right.
TEST_F(LocalizeKeypoint, AcceptsOrRejectsTheFit)
{
    struct Case {
        const char* what;
        float peakCol;
        int startCol;
        float colCurvature;
        float above, below;
        bool accepted;
        float x, scaleOffset;
    };
    const Case cases[] = {
        {"peak on the candidate", 7, 7, 1, -10, -10, true, 7, 0},
        {"peak two columns right: moves", 9.2f, 7, 1, -10, -10, true, 9.2f, 0},
        {"move right asked at cols - 3", 13.2f, 12, 1, -10, -10, false, 0, 0},
        {"edge-like: curvatures 20 to 1", 7, 7, 0.05f, -10, -10, false, 0, 0},
        {"scale offset exactly 1.5", 7, 7, 1, 1, -2, true, 7, 1.5f},
        {"scale offset above 1.5", 7, 7, 1, 1, -1.9f, false, 0, 0},
    };
    for (const Case& c : cases) {
        recorder.found.clear();
        setLevels(7, c.peakCol, 1, c.colCurvature, c.above, c.below);
        detector.localizeKeypoint(7, c.startCol, 1.6f, 2.0f);
        ASSERT_EQ(recorder.found.size(), c.accepted ? 1u : 0u) << c.what;
        if (!c.accepted)
            continue;
        const Found& f = recorder.found[0];
        EXPECT_NEAR(f.x, 2.0f * c.x, 1e-4) << c.what;
        EXPECT_NEAR(f.y, 2.0f * 7, 1e-4) << c.what;
        // Three levels double the scale, hence the division by 3: an offset of 1.5 gives 3.2 x
        // 2^0.5, about 4.53.
        EXPECT_NEAR(f.s, 2.0f * 1.6f * std::pow(2.0f, c.scaleOffset / 3), 1e-4) << c.what;
        EXPECT_EQ(f.pixelDistance, 2.0f) << c.what;
    }
}

TEST_F(LocalizeKeypoint, CoupledQuadraticPeakRefinesToItsMaximum)
{
    // A peak of 100 at (x, y, level) = (7.3, 6.8, 0.4) whose position and
    // scale are coupled: the finite differences of a quadratic are exact, so
    // a wrong sign of a mixed derivative shows in the refined point.
    const float x0 = 7.3f, y0 = 6.8f, s0 = 0.4f;
    const auto level = [&](float s) {
        cv::Mat out(size, size, CV_32F);
        for (int r = 0; r < size; ++r)
            for (int c = 0; c < size; ++c) {
                const float dx = c - x0, dy = r - y0, ds = s - s0;
                out.at<float>(r, c) = 100.0f - (dx * dx + 1.5f * dy * dy + 2.0f * ds * ds +
                                                0.6f * dx * dy + 0.4f * dx * ds - 0.5f * dy * ds);
            }
        return out;
    };
    // Called for the smoothed and visited images it prepares; the three response levels are
    // replaced right after.
    setLevels(7, 7, 1, 1, 0, 0);
    detector.responseBelow = level(-1);
    detector.responseCurrent = level(0);
    detector.responseAbove = level(1);
    detector.localizeKeypoint(7, 7, 1.6f, 2.0f);
    ASSERT_EQ(recorder.found.size(), 1u);
    const Found& f = recorder.found[0];
    EXPECT_NEAR(f.x, 2.0f * x0, 1e-3);
    EXPECT_NEAR(f.y, 2.0f * y0, 1e-3);
    EXPECT_NEAR(f.s, 2.0f * 1.6f * std::pow(2.0f, s0 / 3), 1e-3);
    // The pixel (7, 7) itself holds about 99.48, so a response of 100 shows that the value is
    // taken at the refined point.
    EXPECT_NEAR(f.response, 100.0f, 1e-3);
}

// Radius 1 sees rows and columns 2 to 4, all equal to 5, so the centre counts as maximum and
// minimum at once. Radius 3 reaches the corners, where 9 rules out the maximum and 1 the minimum.
TEST(ExtremumWindow, EqualValuesDoNotDisqualify)
{
    cv::Mat image(7, 7, CV_32F, cv::Scalar(5));
    image.at<float>(0, 0) = 9; // outside a radius-1 window around (3, 3)
    image.at<float>(6, 6) = 1;
    struct Case {
        int radius;
        bool isMax, isMin;
    };
    const Case cases[] = {{1, true, true}, {3, false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(isMax(5, image, 3, 3, c.radius), c.isMax) << c.radius;
        EXPECT_EQ(isMin(5, image, 3, 3, c.radius), c.isMin) << c.radius;
    }
    EXPECT_FALSE(isMax(4.9f, image, 3, 3, 1));
    EXPECT_FALSE(isMin(5.1f, image, 3, 3, 1));
}

TEST_F(LocalizeKeypoint, OnePixelYieldsOneKeypointPerOctave)
{
    setLevels(7, 7, 1, 1, -10, -10);
    detector.localizeKeypoint(7, 7, 1.6f, 1.0f);
    // A second candidate of the octave's next level that refines to the same pixel.
    const cv::Mat visited = detector.visited.clone();
    setLevels(7, 7, 1, 1, -12, -12);
    // Puts back the mark that setLevels has just cleared. The copy had to be a clone: assigning
    // zeros to a Mat of the same size and type reuses its pixels, so a shared header would have
    // been cleared too.
    detector.visited = visited;
    detector.localizeKeypoint(7, 8, 2.0f, 1.0f);
    ASSERT_EQ(recorder.found.size(), 1u);
    // 1.6 is the scale of the first candidate; the second would have given 2.0.
    EXPECT_EQ(recorder.found[0].s, 1.6f);
}

} // namespace
