#include "detector/hesaff/hessian_detector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include <opencv2/core/hal/intrin.hpp>

#include "base/check.h"
#include "base/parallel_chunks.h"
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
// the level held in `level` (0 on the outermost rows and columns) into the
// rows of out.
void hessianResponseRows(const HeldRows& level, int octaveRows, float norm, int first, int end, cv::Mat& out)
{
    const int cols = level.image.cols;
    out.create(end - first, cols, CV_32F);
    const float norm2 = norm * norm;
    for (int r = first; r < end; ++r) {
        float* response = out.ptr<float>(r - first);
        if (r == 0 || r + 1 >= octaveRows) {
            std::fill(response, response + cols, 0.0f);
            continue;
        }
        const float* above = level.row(r - 1);
        const float* row = level.row(r);
        const float* below = level.row(r + 1);
        response[0] = 0.0f;
        for (int c = 1; c + 1 < cols; ++c) {
            const float dxx = row[c - 1] - 2.0f * row[c] + row[c + 1];
            const float dyy = above[c] - 2.0f * row[c] + below[c];
            const float dxy = (above[c + 1] - above[c - 1] + below[c - 1] - below[c + 1]) / 4.0f;
            response[c] = (dxx * dyy - dxy * dxy) * norm2;
        }
        response[cols - 1] = 0.0f;
    }
}

// One level of an octave, of which a window of rows is held: it slides down
// the octave as the steps go, keeping the rows that later steps still read.
class LevelWindow {
public:
    LevelWindow(ImageStorage& storage, int capacity, int cols)
        : block(storage.view(capacity, cols, CV_32F))
        , cols(cols)
    {
    }
    // A level that is an image held whole.
    explicit LevelWindow(const cv::Mat& whole)
        : cols(whole.cols)
    {
        held.image = whole;
    }

    const HeldRows& rows() const { return held; }

    // Lets go of the rows before row `first`.
    void dropBefore(int first)
    {
        if (block.empty() || first <= held.first)
            return;
        const int kept = std::max(0, held.end() - first);
        const size_t rowBytes = size_t(cols) * sizeof(float);
        if (kept > 0)
            std::memmove(block.data, held.row(first), size_t(kept) * rowBytes);
        held.first = first;
        hold(kept);
    }
    // Makes the rows up to `end` by smoothing the level below.
    void growTo(int end, const HeldRows& below, int octaveRows, float sigma)
    {
        const int first = held.end();
        if (block.empty() || end <= first)
            return;
        cv::Mat made(end - first, cols, CV_32F, block.ptr<float>(first - held.first));
        gaussianBlurRows(below.image, below.first, octaveRows, sigma, first, end, made);
        hold(end - held.first);
    }

private:
    void hold(int count) { held.image = cv::Mat(count, cols, CV_32F, block.data); }

    cv::Mat block;
    int cols;
    HeldRows held;
};

// The rows [first, end) that each level of an octave holds at one step.
struct StepRows {
    std::vector<int> first, end;
};

} // namespace

HessianDetector::HessianDetector(const HessianParams& parameters)
    : par(parameters)
    , edgeScoreLimit((parameters.edgeRatio + 1) * (parameters.edgeRatio + 1) / parameters.edgeRatio)
    , minResponse(parameters.responseThreshold * parameters.responseThreshold)
    , positiveLimit(candidateShare * minResponse)
    , negativeLimit(-positiveLimit)
{
}

int HessianDetector::extremumWindowRadius() const
{
    return par.useExtremumRadius && par.extremumRadius > 0 ? par.extremumRadius : 1;
}

void HessianDetector::detectPyramidKeypoints(const cv::Mat& image)
{
    visited.release();
    smoothed.release();
    responseBelow.release();
    responseCurrent.release();
    responseAbove.release();
    if (image.empty() || image.type() != CV_32FC1 || par.scalesPerOctave < 1)
        return;

    cv::Mat source = image;
    float pixelDistance;
    float presentBlur;
    int nextSlot = 0;
    if (par.doubleInput > 0) {
        source = firstLevelStorage[0].view(2 * image.rows, 2 * image.cols, CV_32F);
        doubleImage(image, source);
        nextSlot = 1;
        pixelDistance = 0.5f;
        presentBlur = 1.0f;
    } else {
        pixelDistance = 1.0f;
        presentBlur = 0.5f;
    }
    float sourceSigma = par.baseSigma > presentBlur
                            ? std::sqrt(par.baseSigma * par.baseSigma - presentBlur * presentBlur)
                            : 0.0f;

    const int minSize = 2 * par.border + 2;
    while (source.rows > minSize && source.cols > minSize) {
        cv::Mat next = firstLevelStorage[nextSlot].view(source.rows / 2, source.cols / 2, CV_32F);
        detectOctaveKeypoints(source, sourceSigma, pixelDistance, next);
        source = next;
        sourceSigma = 0.0f;
        nextSlot = 1 - nextSlot;
        pixelDistance *= 2;
    }
}

void HessianDetector::detectOctaveKeypoints(const cv::Mat& source, float sourceSigma, float pixelDistance,
                                            cv::Mat& nextFirst)
{
    TRACKER_CHECK(par.border >= 2, "src/detector/hesaff/pyramid");
    const int rows = source.rows;
    const int cols = source.cols;
    visited = visitedStorage.view(rows, cols, CV_8U);
    visited.setTo(0);

    // Level 0 is the source smoothed by sourceSigma; level j > 0 is level
    // j - 1 brought from sigma[j - 1] to sigma[j] by smoothing with blur[j].
    const int levelCount = par.scalesPerOctave + 2;
    const float step = std::pow(2.0f, 1.0f / par.scalesPerOctave);
    std::vector<float> sigma(static_cast<size_t>(levelCount)), blur(static_cast<size_t>(levelCount));
    sigma[0] = par.baseSigma;
    blur[0] = sourceSigma;
    for (size_t j = 1; j < size_t(levelCount); ++j) {
        blur[j] = sigma[j - 1] * std::sqrt(step * step - 1);
        sigma[j] = sigma[j - 1] * step;
    }

    // Each step searches a few bands of rows on the middle levels. Their
    // responses and refinement read `margin` rows around them on three
    // levels; a level's rows are made from the rows of the one below within
    // the blur's radius, so the lower levels run ahead.
    const int radius = extremumWindowRadius();
    const int margin = std::max(radius, refinementMargin) + 1;
    const int bands = rowBandCount(rows);
    const int perStep = std::max(1, bandsPerStep);
    const int steps = (bands + perStep - 1) / perStep;
    const bool sourceIsFirst = !(sourceSigma > 0);
    std::vector<StepRows> plan(static_cast<size_t>(steps));
    std::vector<int> capacity(size_t(levelCount), 0);
    for (int s = 0; s < steps; ++s) {
        const int first = s * perStep * rowBandRows;
        const int end = std::min(rows, (s + 1) * perStep * rowBandRows);
        StepRows& held = plan[size_t(s)];
        held.first.assign(size_t(levelCount), std::max(0, first - margin));
        held.end.assign(size_t(levelCount), std::min(rows, end + margin));
        for (int j = levelCount - 2; j >= 0; --j) {
            held.end[size_t(j)] = std::min(rows, held.end[size_t(j) + 1] + blurRadius(blur[size_t(j) + 1]));
            // The rows that the level above makes next read from here on.
            const int madeAbove = s > 0 ? plan[size_t(s) - 1].end[size_t(j) + 1] : 0;
            held.first[size_t(j)] =
                std::max(0, std::min(held.first[size_t(j)], madeAbove - blurRadius(blur[size_t(j) + 1])));
        }
        for (size_t j = 0; j < size_t(levelCount); ++j)
            capacity[j] = std::max(capacity[j], held.end[j] - held.first[j]);
    }

    levelStorage.resize(size_t(levelCount));
    std::vector<LevelWindow> levels;
    levels.reserve(size_t(levelCount));
    for (size_t j = 0; j < size_t(levelCount); ++j) {
        if (j == 0 && sourceIsFirst)
            levels.emplace_back(source);
        else
            levels.emplace_back(levelStorage[j], capacity[j], cols);
    }
    const HeldRows whole{source, 0};
    const std::pair<int, int> searchedRows = searchedRowRange(rows);
    // Rows around a searched row whose responses the search and the
    // refinement read.
    const int responseReach = std::max(radius, refinementMargin);
    responseStorage.resize(size_t(levelCount));
    std::vector<HeldRows> responses(static_cast<size_t>(levelCount));

    // Refined keypoints per level and band, accepted when the octave is
    // done: level by level, in row order, each marking its pixel for the
    // ones after it.
    const int searched = par.scalesPerOctave;
    std::vector<std::vector<RefinedKeypoint>> refined(static_cast<size_t>(searched * bands));
    // Level `halved` at half size is the next octave's first level, smoothed
    // by twice the base sigma: the next octave's base.
    const size_t halved = size_t(par.scalesPerOctave);
    int halfRowsMade = 0;
    for (int s = 0; s < steps; ++s) {
        const StepRows& held = plan[size_t(s)];
        for (size_t j = 0; j < size_t(levelCount); ++j) {
            levels[j].dropBefore(held.first[j]);
            levels[j].growTo(held.end[j], j == 0 ? whole : levels[j - 1].rows(), rows, blur[j]);
        }
        // The half rows whose pairs of rows are held now.
        const HeldRows& top = levels[halved].rows();
        const int halfEnd = std::min(nextFirst.rows, top.end() / 2);
        if (halfEnd > halfRowsMade) {
            cv::Mat half = nextFirst.rowRange(halfRowsMade, halfEnd);
            halfImage(top.image.rowRange(2 * halfRowsMade - top.first, 2 * halfEnd - top.first), half);
            halfRowsMade = halfEnd;
        }

        const int firstBand = s * perStep;
        const int stepBands = std::min(bands, firstBand + perStep) - firstBand;
        const int searchFirst = std::max(firstBand * rowBandRows, searchedRows.first);
        const int stepEnd = std::min(rows, (firstBand + stepBands) * rowBandRows);
        const int searchEnd = std::min(stepEnd, searchedRows.second);
        if (searchFirst >= searchEnd)
            continue;
        // Every level's responses on the rows that this step's searches and
        // refinements read, made once for the three searches that read each.
        const int responseFirst = std::max(0, searchFirst - responseReach);
        const int responseEnd = std::min(rows, searchEnd + responseReach);
        const int responseRows = responseEnd - responseFirst;
        for (size_t j = 0; j < size_t(levelCount); ++j) {
            responses[j].first = responseFirst;
            responses[j].image = responseStorage[j].view(responseRows, cols, CV_32F);
        }
        const int parts = stepBands;
        forEachChunk(levelCount * parts, [&](int chunk) {
            const size_t j = size_t(chunk / parts);
            const int part = chunk % parts;
            const int first = responseFirst + responseRows * part / parts;
            const int end = responseFirst + responseRows * (part + 1) / parts;
            cv::Mat out = responses[j].image.rowRange(first - responseFirst, end - responseFirst);
            hessianResponseRows(levels[j].rows(), rows, sigma[j] * sigma[j], first, end, out);
        });
        forEachChunk(searched * stepBands, [&](int chunk) {
            const size_t k = size_t(1 + chunk / stepBands);
            const int band = firstBand + chunk % stepBands;
            ResponseLevels around;
            around.below = responses[k - 1];
            around.current = responses[k];
            around.above = responses[k + 1];
            around.level = levels[k].rows();
            around.octaveRows = rows;
            findBandKeypoints(around, sigma[k], std::max(band * rowBandRows, searchFirst),
                              std::min((band + 1) * rowBandRows, searchEnd),
                              refined[(k - 1) * size_t(bands) + size_t(band)]);
        });
    }
    for (const std::vector<RefinedKeypoint>& band : refined)
        for (const RefinedKeypoint& keypoint : band)
            acceptKeypoint(keypoint, pixelDistance);
}

std::pair<int, int> HessianDetector::searchedRowRange(int rows) const
{
    const int radius = extremumWindowRadius();
    return {std::max(radius + 1, par.border), std::min(rows - par.border, rows - radius - 1)};
}

void HessianDetector::findBandKeypoints(const ResponseLevels& levels, float curScale, int searchFirst,
                                        int searchEnd, std::vector<RefinedKeypoint>& refined) const
{
    const int radius = extremumWindowRadius();
    const int cols = levels.level.image.cols;
    const int colEnd = std::min(cols - par.border, cols - radius - 1);
    const int colStart = std::max(radius + 1, par.border);
    const cv::v_float32x4 positive = cv::v_setall_f32(positiveLimit);
    const cv::v_float32x4 negative = cv::v_setall_f32(negativeLimit);
    if (searchFirst >= searchEnd)
        return;
    const int responseFirst = levels.current.first;

    RefinedKeypoint keypoint;
    const auto consider = [&](int r, int c) {
        if (refineKeypoint(levels, r, c, curScale, keypoint))
            refined.push_back(keypoint);
    };
    for (int r = searchFirst; r < searchEnd; ++r) {
        const float* row = levels.current.row(r);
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
                // This level, then the levels below and above, each only
                // while some lane may still be an extremum.
                cv::v_float32x4 maxima = high, minima = low;
                for (const HeldRows* level : {&levels.current, &levels.below, &levels.above}) {
                    if (cv::v_check_any(maxima))
                        maxima = maxima & ~anyInWindow(*level, v, r, c, Order::greater);
                    if (cv::v_check_any(minima))
                        minima = minima & ~anyInWindow(*level, v, r, c, Order::less);
                    if (!cv::v_check_any(maxima | minima))
                        break;
                }
                const int lanes = cv::v_signmask(maxima | minima);
                for (int k = 0; k < 4; ++k)
                    if (lanes & (1 << k))
                        consider(r, c + k);
            }
        }
        for (; c < colEnd; ++c) {
            const float v = row[c];
            const int bandRow = r - responseFirst;
            // Threshold first, then this level, then its neighbours: fails fast.
            if (v > positiveLimit) {
                if (isMax(v, levels.current.image, bandRow, c, radius) &&
                    isMax(v, levels.below.image, bandRow, c, radius) &&
                    isMax(v, levels.above.image, bandRow, c, radius))
                    consider(r, c);
            } else if (v < negativeLimit) {
                if (isMin(v, levels.current.image, bandRow, c, radius) &&
                    isMin(v, levels.below.image, bandRow, c, radius) &&
                    isMin(v, levels.above.image, bandRow, c, radius))
                    consider(r, c);
            }
        }
    }
}

cv::v_float32x4 HessianDetector::anyInWindow(const HeldRows& level, const cv::v_float32x4& value, int r, int c,
                                             Order order)
{
    // Comparisons, as isMax and isMin make them, or-ed over the 9 values.
    cv::v_float32x4 any = cv::v_setzero_f32();
    for (int i = r - 1; i <= r + 1; ++i) {
        const float* row = level.row(i) + c;
        for (int j = -1; j <= 1; ++j) {
            const cv::v_float32x4 neighbour = cv::v_load(row + j);
            any = any | (order == Order::greater ? neighbour > value : neighbour < value);
        }
    }
    return any;
}

void HessianDetector::localizeKeypoint(int r, int c, float curScale, float pixelDistance)
{
    ResponseLevels levels;
    levels.below.image = responseBelow;
    levels.current.image = responseCurrent;
    levels.above.image = responseAbove;
    levels.level.image = smoothed;
    levels.octaveRows = responseCurrent.rows;
    RefinedKeypoint keypoint;
    if (refineKeypoint(levels, r, c, curScale, keypoint))
        acceptKeypoint(keypoint, pixelDistance);
}

bool HessianDetector::refineKeypoint(const ResponseLevels& levels, int r, int c, float curScale,
                                     RefinedKeypoint& keypoint) const
{
    const HeldRows& R = levels.current;
    const HeldRows& B = levels.below;
    const HeldRows& A = levels.above;
    const int rows = levels.octaveRows;
    const int cols = R.image.cols;

    float dx = 0, dy = 0, ds = 0;
    float offset[3] = {0, 0, 0};
    for (int fit = 1;; ++fit) {
        const float* cur = R.row(r);
        const float* curUp = R.row(r - 1);
        const float* curDown = R.row(r + 1);
        const float* above = A.row(r);
        const float* below = B.row(r);

        const float dxx = cur[c - 1] - 2.0f * cur[c] + cur[c + 1];
        const float dyy = curUp[c] - 2.0f * cur[c] + curDown[c];
        const float dxy = (curDown[c + 1] - curDown[c - 1] - curUp[c + 1] + curUp[c - 1]) / 4.0f;
        const float dss = below[c] - 2.0f * cur[c] + above[c];
        const float dxs = (above[c + 1] - above[c - 1] - below[c + 1] + below[c - 1]) / 4.0f;
        const float dys = (A.row(r + 1)[c] - A.row(r - 1)[c] - B.row(r + 1)[c] + B.row(r - 1)[c]) / 4.0f;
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

    const float response = R.row(r)[c] + 0.5f * (dx * ox + dy * oy + ds * os);
    if (std::fabs(response) < minResponse)
        return false;

    keypoint.r = r;
    keypoint.c = c;
    keypoint.ox = ox;
    keypoint.oy = oy;
    keypoint.scale = curScale * std::pow(2.0f, os / par.scalesPerOctave);
    keypoint.response = response;
    keypoint.type = getHessianPointType(levels.level.row(r) + c, response);
    return true;
}

void HessianDetector::acceptKeypoint(const RefinedKeypoint& keypoint, float pixelDistance)
{
    uchar& seen = visited.at<uchar>(keypoint.r, keypoint.c);
    if (seen)
        return;
    seen = 1;
    if (callback)
        callback->onHessianKeypointDetected(pixelDistance * (keypoint.c + keypoint.ox),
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
