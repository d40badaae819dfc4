#include "detector/hesaff/hessian_detector.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <opencv2/core/hal/intrin.hpp>

#include "base/check.h"
#include "detector/hesaff/pyramid.h"

namespace {

// Share of the least response that a candidate needs before refinement.
constexpr float candidateShare = 0.8f;
// Offset, in pixels, beyond which the refinement moves to the neighbour.
constexpr double moveOffset = 0.6;
// Largest accepted final offset in position and scale.
constexpr float maxOffset = 1.5f;
// Quadratic fits made at most per candidate.
constexpr int maxFits = 5;
// Rows around a band's candidates whose responses the refinement may read:
// it moves a row at most maxFits - 1 times and reads one row beyond.
constexpr int refinementMargin = maxFits;

// Rows [first, end) of the scale-normalised determinant of the Hessian of
// image (0 on the outermost rows and columns) into the rows of out.
void hessianResponseRows(const cv::Mat& image, float norm, int first, int end, cv::Mat& out)
{
    out.create(end - first, image.cols, CV_32F);
    const float norm2 = norm * norm;
    for (int r = first; r < end; ++r) {
        float* response = out.ptr<float>(r - first);
        if (r == 0 || r + 1 >= image.rows) {
            std::fill(response, response + image.cols, 0.0f);
            continue;
        }
        const float* above = image.ptr<float>(r - 1);
        const float* row = image.ptr<float>(r);
        const float* below = image.ptr<float>(r + 1);
        response[0] = 0.0f;
        for (int c = 1; c + 1 < image.cols; ++c) {
            const float dxx = row[c - 1] - 2.0f * row[c] + row[c + 1];
            const float dyy = above[c] - 2.0f * row[c] + below[c];
            const float dxy = (above[c + 1] - above[c - 1] + below[c - 1] - below[c + 1]) / 4.0f;
            response[c] = (dxx * dyy - dxy * dxy) * norm2;
        }
        response[image.cols - 1] = 0.0f;
    }
}

} // namespace

HessianDetector::HessianDetector(const HessianParams& parameters)
    : par(parameters)
    , edgeScoreLimit((parameters.edgeRatio + 1) * (parameters.edgeRatio + 1) / parameters.edgeRatio)
    , minResponse(parameters.responseThreshold * parameters.responseThreshold)
    , positiveLimit(candidateShare * minResponse)
    , negativeLimit(-positiveLimit)
{
}

void HessianDetector::detectPyramidKeypoints(const cv::Mat& image)
{
    visited.release();
    prevSmoothed.release();
    smoothed.release();
    responseBelow.release();
    responseCurrent.release();
    responseAbove.release();
    if (image.empty() || image.type() != CV_32FC1 || par.scalesPerOctave < 1)
        return;

    cv::Mat input = image;
    float pixelDistance;
    float presentBlur;
    if (par.doubleInput > 0) {
        // Made where the octave's second level goes later.
        input = levelStorage[2].view(2 * image.rows, 2 * image.cols, CV_32F);
        doubleImage(image, input);
        pixelDistance = 0.5f;
        presentBlur = 1.0f;
    } else {
        pixelDistance = 1.0f;
        presentBlur = 0.5f;
    }
    smoothed = levelStorage[1].view(input.rows, input.cols, CV_32F);
    if (par.baseSigma > presentBlur)
        gaussianBlur(input, std::sqrt(par.baseSigma * par.baseSigma - presentBlur * presentBlur), smoothed);
    else
        input.copyTo(smoothed);

    const int minSize = 2 * par.border + 2;
    while (smoothed.rows > minSize && smoothed.cols > minSize) {
        detectOctaveKeypoints(pixelDistance);
        pixelDistance *= 2;
    }
    // The levels are the largest working images; between images the rest of
    // a frame's work needs their memory more than the next image would.
    prevSmoothed.release();
    smoothed.release();
    for (ImageStorage& storage : levelStorage)
        storage.release();
}

void HessianDetector::detectOctaveKeypoints(float pixelDistance)
{
    const int rows = smoothed.rows;
    const int cols = smoothed.cols;
    visited = visitedStorage.view(rows, cols, CV_8U);
    visited.setTo(0);
    const float step = std::pow(2.0f, 1.0f / par.scalesPerOctave);
    // Smoothing of prevSmoothed, smoothed and the level being made.
    float sigmas[3] = {0.0f, par.baseSigma, 0.0f};
    prevSmoothed.release();

    // The storage of each role is the one at its place in the array; the
    // last place is free for the level being made.
    const auto turn = [](ImageStorage* storage) { std::rotate(storage, storage + 1, storage + 3); };
    for (int i = 1; i <= par.scalesPerOctave + 1; ++i) {
        // Brings the smoothing from sigmas[1] to sigmas[1] * step.
        cv::Mat next = levelStorage[2].view(rows, cols, CV_32F);
        gaussianBlur(smoothed, sigmas[1] * std::sqrt(step * step - 1), next);
        sigmas[2] = sigmas[1] * step;
        if (i >= 2)
            findLevelKeypoints(next, sigmas, pixelDistance);

        prevSmoothed = smoothed;
        smoothed = next;
        turn(levelStorage);
        sigmas[0] = sigmas[1];
        sigmas[1] = sigmas[2];
    }
    // Level scalesPerOctave, the one before the last, is smoothed by twice
    // the base sigma: the next octave's base at half size.
    cv::Mat half = levelStorage[2].view(rows / 2, cols / 2, CV_32F);
    halfImage(prevSmoothed, half);
    smoothed = half;
    std::swap(levelStorage[1], levelStorage[2]);
}

void HessianDetector::findLevelKeypoints(const cv::Mat& above, const float sigmas[3], float pixelDistance)
{
    TRACKER_CHECK(par.border >= 2, "src/detector/hesaff/pyramid");
    const int radius = par.useExtremumRadius && par.extremumRadius > 0 ? par.extremumRadius : 1;
    const float curScale = sigmas[1];
    const int rows = smoothed.rows;
    const int cols = smoothed.cols;
    const int rowStart = std::max(radius + 1, par.border);
    const int rowEnd = std::min(rows - par.border, rows - radius - 1);
    const int colEnd = std::min(cols - par.border, cols - radius - 1);
    const int colStart = std::max(radius + 1, par.border);
    const cv::v_float32x4 positive = cv::v_setall_f32(positiveLimit);
    const cv::v_float32x4 negative = cv::v_setall_f32(negativeLimit);
    // Extrema are found and refined band by band at once, then accepted one
    // by one in row order: an accepted keypoint marks its pixel as visited
    // for the ones after it.
    std::vector<std::vector<RefinedKeypoint>> bandKeypoints(size_t(rowBandCount(rows)));
    forEachRowBand(rows, [&](int band, int first, int end) {
        const int searchFirst = std::max(first, rowStart);
        const int searchEnd = std::min(end, rowEnd);
        if (searchFirst >= searchEnd)
            return;
        // Kept by the thread from band to band: allocated once per thread.
        thread_local ImageStorage bandStorage[3];
        ResponseLevels levels;
        levels.first = std::max(0, searchFirst - std::max(radius, refinementMargin));
        levels.octaveRows = rows;
        const int last = std::min(rows, searchEnd + std::max(radius, refinementMargin));
        const cv::Mat* images[3] = {&prevSmoothed, &smoothed, &above};
        cv::Mat* responses[3] = {&levels.below, &levels.current, &levels.above};
        for (int k = 0; k < 3; ++k) {
            *responses[k] = bandStorage[k].view(last - levels.first, cols, CV_32F);
            hessianResponseRows(*images[k], sigmas[k] * sigmas[k], levels.first, last, *responses[k]);
        }

        std::vector<RefinedKeypoint>& refined = bandKeypoints[size_t(band)];
        RefinedKeypoint keypoint;
        const auto consider = [&](int r, int c) {
            if (refineKeypoint(levels, r, c, curScale, keypoint))
                refined.push_back(keypoint);
        };
        for (int r = searchFirst; r < searchEnd; ++r) {
            const float* row = levels.row(levels.current, r);
            int c = colStart;
            // The 3 x 3 x 3 window of four columns at once, in the order of
            // the columns.
            if (radius == 1) {
                for (; c + 4 <= colEnd; c += 4) {
                    const cv::v_float32x4 v = cv::v_load(row + c);
                    const cv::v_float32x4 high = v > positive;
                    const cv::v_float32x4 low = v < negative;
                    if (!cv::v_check_any(high | low))
                        continue;
                    const cv::v_float32x4 extremum = (high & ~anyInWindow(levels, v, r, c, Order::greater)) |
                                                     (low & ~anyInWindow(levels, v, r, c, Order::less));
                    const int lanes = cv::v_signmask(extremum);
                    for (int k = 0; k < 4; ++k)
                        if (lanes & (1 << k))
                            consider(r, c + k);
                }
            }
            for (; c < colEnd; ++c) {
                const float v = row[c];
                const int bandRow = r - levels.first;
                // Threshold first, then this level, then its neighbours: fails fast.
                if (v > positiveLimit) {
                    if (isMax(v, levels.current, bandRow, c, radius) && isMax(v, levels.below, bandRow, c, radius) &&
                        isMax(v, levels.above, bandRow, c, radius))
                        consider(r, c);
                } else if (v < negativeLimit) {
                    if (isMin(v, levels.current, bandRow, c, radius) && isMin(v, levels.below, bandRow, c, radius) &&
                        isMin(v, levels.above, bandRow, c, radius))
                        consider(r, c);
                }
            }
        }
    });
    for (const std::vector<RefinedKeypoint>& band : bandKeypoints)
        for (const RefinedKeypoint& keypoint : band)
            acceptKeypoint(keypoint, pixelDistance);
}

cv::v_float32x4 HessianDetector::anyInWindow(const ResponseLevels& levels, const cv::v_float32x4& value, int r,
                                             int c, Order order)
{
    // Comparisons, as isMax and isMin make them, or-ed over the 27 values.
    cv::v_float32x4 any = cv::v_setzero_f32();
    for (const cv::Mat* level : {&levels.current, &levels.below, &levels.above}) {
        for (int i = r - 1; i <= r + 1; ++i) {
            const float* row = levels.row(*level, i) + c;
            for (int j = -1; j <= 1; ++j) {
                const cv::v_float32x4 neighbour = cv::v_load(row + j);
                any = any | (order == Order::greater ? neighbour > value : neighbour < value);
            }
        }
    }
    return any;
}

void HessianDetector::localizeKeypoint(int r, int c, float curScale, float pixelDistance)
{
    ResponseLevels levels;
    levels.below = responseBelow;
    levels.current = responseCurrent;
    levels.above = responseAbove;
    levels.octaveRows = responseCurrent.rows;
    RefinedKeypoint keypoint;
    if (refineKeypoint(levels, r, c, curScale, keypoint))
        acceptKeypoint(keypoint, pixelDistance);
}

bool HessianDetector::refineKeypoint(const ResponseLevels& levels, int r, int c, float curScale,
                                     RefinedKeypoint& keypoint) const
{
    const cv::Mat& R = levels.current;
    const cv::Mat& B = levels.below;
    const cv::Mat& A = levels.above;
    const int rows = levels.octaveRows;
    const int cols = R.cols;

    float dx = 0, dy = 0, ds = 0;
    float offset[3] = {0, 0, 0};
    for (int fit = 1;; ++fit) {
        const float* cur = levels.row(R, r);
        const float* curUp = levels.row(R, r - 1);
        const float* curDown = levels.row(R, r + 1);
        const float* above = levels.row(A, r);
        const float* below = levels.row(B, r);

        const float dxx = cur[c - 1] - 2.0f * cur[c] + cur[c + 1];
        const float dyy = curUp[c] - 2.0f * cur[c] + curDown[c];
        const float dxy = (curDown[c + 1] - curDown[c - 1] - curUp[c + 1] + curUp[c - 1]) / 4.0f;
        const float dss = below[c] - 2.0f * cur[c] + above[c];
        const float dxs = (above[c + 1] - above[c - 1] - below[c + 1] + below[c - 1]) / 4.0f;
        const float dys = (levels.row(A, r + 1)[c] - levels.row(A, r - 1)[c] - levels.row(B, r + 1)[c] +
                           levels.row(B, r - 1)[c]) / 4.0f;
        dx = (cur[c + 1] - cur[c - 1]) / 2.0f;
        dy = (curDown[c] - curUp[c]) / 2.0f;
        ds = (above[c] - below[c]) / 2.0f;

        if (fit == 1) {
            // Edge-like responses have one curvature much larger than the other.
            // A score of 0/0 is no evidence of an edge; the solve below judges it.
            const float edgeScore = (dxx + dyy) * (dxx + dyy) / (dxx * dyy - dxy * dxy);
            if (edgeScore >= edgeScoreLimit || edgeScore < 0)
                return false;
        }

        float system[9] = {dxx, dxy, dxs, dxy, dyy, dys, dxs, dys, dss};
        offset[0] = -dx;
        offset[1] = -dy;
        offset[2] = -ds;
        solveLinear3x3(system, offset);
        if (std::isnan(offset[0]) || std::isnan(offset[1]) || std::isnan(offset[2]))
            return false;

        int nextR = r;
        int nextC = c;
        if (offset[0] > moveOffset) {
            if (c >= cols - 3)
                return false;
            ++nextC;
        }
        if (offset[1] > moveOffset) {
            if (r >= rows - 3)
                return false;
            ++nextR;
        }
        if (offset[0] < -moveOffset) {
            if (c <= 3)
                return false;
            --nextC;
        }
        if (offset[1] < -moveOffset) {
            if (r <= 3)
                return false;
            --nextR;
        }
        // The last requested move is not made: the last fit stands.
        if ((nextR == r && nextC == c) || fit == maxFits)
            break;
        r = nextR;
        c = nextC;
    }

    const float ox = offset[0], oy = offset[1], os = offset[2];
    if (std::fabs(ox) > maxOffset || std::fabs(oy) > maxOffset || std::fabs(os) > maxOffset)
        return false;

    const float response = levels.row(R, r)[c] + 0.5f * (dx * ox + dy * oy + ds * os);
    if (std::fabs(response) < minResponse)
        return false;

    keypoint.r = r;
    keypoint.c = c;
    keypoint.ox = ox;
    keypoint.oy = oy;
    keypoint.scale = curScale * std::pow(2.0f, os / par.scalesPerOctave);
    keypoint.response = response;
    keypoint.type = getHessianPointType(smoothed.ptr<float>(r) + c, response);
    return true;
}

void HessianDetector::acceptKeypoint(const RefinedKeypoint& keypoint, float pixelDistance)
{
    uchar& seen = visited.at<uchar>(keypoint.r, keypoint.c);
    if (seen)
        return;
    seen = 1;
    if (callback)
        callback->onHessianKeypointDetected(prevSmoothed, pixelDistance * (keypoint.c + keypoint.ox),
                                            pixelDistance * (keypoint.r + keypoint.oy),
                                            pixelDistance * keypoint.scale, pixelDistance, keypoint.type,
                                            keypoint.response);
}

bool isMax(float value, const cv::Mat& image, int r, int c, int radius)
{
    for (int i = r - radius; i <= r + radius; ++i) {
        const float* row = image.ptr<float>(i);
        for (int j = c - radius; j <= c + radius; ++j)
            if (row[j] > value)
                return false;
    }
    return true;
}

bool isMin(float value, const cv::Mat& image, int r, int c, int radius)
{
    for (int i = r - radius; i <= r + radius; ++i) {
        const float* row = image.ptr<float>(i);
        for (int j = c - radius; j <= c + radius; ++j)
            if (row[j] < value)
                return false;
    }
    return true;
}

int getHessianPointType(const float* p, float response)
{
    if (response < 0)
        return 2; // saddle
    // Negative second x-derivative: brighter than its sides.
    return p[-1] - 2.0f * p[0] + p[1] < 0 ? 0 : 1;
}
