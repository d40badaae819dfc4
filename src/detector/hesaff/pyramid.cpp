#include "detector/hesaff/pyramid.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include "base/check.h"
#include "base/parallel_chunks.h"
#include "base/vector_builds.h"
#include "detector/hesaff/row_blend.h"
#include "detector/hesaff/sift_layout.h"

void solveLinear3x3(float* A, float* b)
{
    // Pivot for column 0; ties keep the earlier row.
    int pivot = 0;
    float largest = std::fabs(A[0]);
    if (std::fabs(A[3]) > largest) {
        pivot = 1;
        largest = std::fabs(A[3]);
    }
    if (std::fabs(A[6]) > largest)
        pivot = 2;
    if (pivot != 0) {
        for (int k = 0; k < 3; ++k)
            std::swap(A[k], A[3 * pivot + k]);
        std::swap(b[0], b[pivot]);
    }

    for (int r = 1; r < 3; ++r) {
        const float factor = A[3 * r] / A[0];
        A[3 * r + 1] -= factor * A[1];
        A[3 * r + 2] -= factor * A[2];
        b[r] -= factor * b[0];
    }

    if (std::fabs(A[7]) > std::fabs(A[4])) {
        std::swap(A[4], A[7]);
        std::swap(A[5], A[8]);
        std::swap(b[1], b[2]);
    }
    const float factor = A[7] / A[4];
    A[8] -= factor * A[5];
    b[2] -= factor * b[1];

    b[2] = b[2] / A[8];
    b[1] = (b[1] - A[5] * b[2]) / A[4];
    b[0] = (b[0] - A[2] * b[2] - A[1] * b[1]) / A[0];
}

void computeCircularGaussMask(cv::Mat& mask)
{
    mask.create(mask.rows, mask.cols, CV_32F);
    const int half = mask.cols / 2;
    const float radius2 = float(half * half);
    const float spread = 0.9f * radius2;
    for (int i = 0; i < mask.rows; ++i) {
        float* out = mask.ptr<float>(i);
        for (int j = 0; j < mask.cols; ++j) {
            const float d = float((i - half) * (i - half) + (j - half) * (j - half));
            out[j] = d < radius2 ? std::exp(-d / spread) : 0.0f;
        }
    }
}

#if defined(__x86_64__)
namespace pyramid_lanes {
// In its own file, built for AVX2: a row's horizontal blends as
// interpolateUpright's serial loop makes them, eight columns at a time where
// their samples lie within eight pixels.
void blendColumnsAvx2(const float* in, int imageCols, const int* x0, const float* fx, const float* insideX,
                      int cols, float* out);
} // namespace pyramid_lanes
#endif

namespace {

// Widest patch sampled with the per-column tables of the upright map.
constexpr int maxUprightPatchWidth = 128;

// Where a sample at x (or y) is inside, that is 0 <= floor(x) < last: tested
// on the float itself, so that floor is only needed (as a truncation) inside.
inline bool insideSpan(float coordinate, float last)
{
    return coordinate >= 0.0f && coordinate < last;
}

// Bilinear sample at (x, y), both inside.
inline float bilinear(const cv::Mat& image, float x, float y)
{
    const int x0 = int(x);
    const int y0 = int(y);
    const float fx = x - x0;
    const float fy = y - y0;
    const float* top = image.ptr<float>(y0) + x0;
    const float* bottom = image.ptr<float>(y0 + 1) + x0;
    return (1.0f - fy) * ((1.0f - fx) * top[0] + fx * top[1]) +
           fy * ((1.0f - fx) * bottom[0] + fx * bottom[1]);
}

// Samples one patch row at y = rowY + m21 u, x = rowX + m11 u; true when a
// sample fell outside.
bool sampleRowPointwise(const cv::Mat& image, float rowX, float rowY, float m11, float m21, int halfW,
                        int cols, float* out)
{
    const float lastX = float(image.cols - 1);
    const float lastY = float(image.rows - 1);
    bool touchedBorder = false;
    for (int col = 0; col < cols; ++col) {
        const int u = col - halfW;
        const float x = rowX + m11 * u;
        const float y = rowY + m21 * u;
        if (insideSpan(x, lastX) && insideSpan(y, lastY)) {
            out[col] = bilinear(image, x, y);
        } else {
            out[col] = 0.0f;
            touchedBorder = true;
        }
    }
    return touchedBorder;
}

// The upright map (no shear terms, centreX not zero): x depends on the
// column only and, on rows whose y is not zero, y on the row only. The
// horizontal blends of an image row are then shared by every patch row that
// reads it, and each sample is the same expression as the pointwise one.
bool interpolateUpright(const cv::Mat& image, float centreX, float centreY, float m11, float m21,
                        float m22, cv::Mat& patch)
{
    const int cols = patch.cols;
    const int halfW = cols / 2;
    const int halfH = patch.rows / 2;
    const float lastX = float(image.cols - 1);
    const float lastY = float(image.rows - 1);

    int x0[maxUprightPatchWidth];
    float fx[maxUprightPatchWidth];
    float insideX[maxUprightPatchWidth]; // 1 inside, 0 outside
    bool touchedBorder = false;
    for (int col = 0; col < cols; ++col) {
        const float x = centreX + m11 * (col - halfW);
        const bool inside = insideSpan(x, lastX);
        x0[col] = inside ? int(x) : 0;
        fx[col] = x - x0[col];
        insideX[col] = inside ? 1.0f : 0.0f;
        touchedBorder |= !inside;
    }

    // Horizontal blends of two image rows, the ones the last patch row read.
    float blend[2][maxUprightPatchWidth];
    int blendRow[2] = {-1, -1};
#if defined(__x86_64__)
    const bool lanes = avx2Usable();
#endif
    const auto fillBlend = [&](int slot, int imageRow) {
        const float* in = image.ptr<float>(imageRow);
        float* out = blend[slot];
        blendRow[slot] = imageRow;
#if defined(__x86_64__)
        if (lanes) {
            pyramid_lanes::blendColumnsAvx2(in, image.cols, x0, fx, insideX, cols, out);
            return;
        }
#endif
        for (int col = 0; col < cols; ++col)
            out[col] = blendedColumn(in, x0, fx, insideX, col);
    };

    for (int row = 0; row < patch.rows; ++row) {
        const int v = row - halfH;
        float* out = patch.ptr<float>(row);
        const float rowY = centreY + m22 * v;
        if (rowY == 0.0f) {
            // y = rowY + m21 u is a zero whose sign follows u: sample pointwise.
            touchedBorder |= sampleRowPointwise(image, centreX, rowY, m11, m21, halfW, cols, out);
            continue;
        }
        if (!insideSpan(rowY, lastY)) {
            std::fill(out, out + cols, 0.0f);
            touchedBorder = true;
            continue;
        }
        const int y0 = int(rowY);
        const float fy = rowY - y0;
        int top = blendRow[0] == y0 ? 0 : blendRow[1] == y0 ? 1 : -1;
        if (top < 0) {
            top = blendRow[0] == y0 + 1 ? 1 : 0;
            fillBlend(top, y0);
        }
        const int bottom = 1 - top;
        if (blendRow[bottom] != y0 + 1)
            fillBlend(bottom, y0 + 1);
        const float* upper = blend[top];
        const float* lower = blend[bottom];
        const cv::v_float32x4 upperShare = cv::v_setall_f32(1.0f - fy);
        const cv::v_float32x4 lowerShare = cv::v_setall_f32(fy);
        const cv::v_float32x4 zero = cv::v_setzero_f32();
        int col = 0;
        for (; col + 4 <= cols; col += 4) {
            const cv::v_float32x4 sample =
                upperShare * cv::v_load(upper + col) + lowerShare * cv::v_load(lower + col);
            cv::v_store(out + col, cv::v_select(cv::v_load(insideX + col) != zero, sample, zero));
        }
        for (; col < cols; ++col)
            out[col] = insideX[col] != 0.0f ? (1.0f - fy) * upper[col] + fy * lower[col] : 0.0f;
    }
    return touchedBorder;
}

} // namespace

bool interpolate(const cv::Mat& image, float centreX, float centreY, float m11, float m12, float m21,
                 float m22, cv::Mat& patch)
{
    patch.create(patch.rows, patch.cols, CV_32F);
    if (image.type() != CV_32FC1) {
        patch.setTo(0);
        return !patch.empty();
    }
    if (patch.empty())
        return false;
    if (m12 == 0.0f && m21 == 0.0f && centreX != 0.0f && patch.cols <= maxUprightPatchWidth)
        return interpolateUpright(image, centreX, centreY, m11, m21, m22, patch);

    const int halfW = patch.cols / 2;
    const int halfH = patch.rows / 2;
    bool touchedBorder = false;
    // Walk the patch's own rows and columns so that even sizes stay in bounds.
    for (int row = 0; row < patch.rows; ++row) {
        const int v = row - halfH;
        touchedBorder |= sampleRowPointwise(image, centreX + m12 * v, centreY + m22 * v, m11, m21,
                                            halfW, patch.cols, patch.ptr<float>(row));
    }
    return touchedBorder;
}

namespace {

using patch_normalisation::leastDeviation;
using patch_normalisation::targetDeviation;
using patch_normalisation::targetMean;

bool fitsMask(const cv::Mat& image, const cv::Mat& mask)
{
    return mask.size() == image.size() && mask.type() == CV_32FC1 && image.type() == CV_32FC1;
}

// Maps the image from mean and deviation to the target ones.
void mapToTarget(cv::Mat& image, float mean, float deviation)
{
    const float gain = targetDeviation / deviation;
    const auto map = [&](float value) { return std::clamp((value - mean) * gain + targetMean, 0.0f, 255.0f); };
    const cv::v_float32x4 meanV = cv::v_setall_f32(mean);
    const cv::v_float32x4 gainV = cv::v_setall_f32(gain);
    const cv::v_float32x4 targetV = cv::v_setall_f32(targetMean);
    const cv::v_float32x4 lowest = cv::v_setzero_f32();
    const cv::v_float32x4 highest = cv::v_setall_f32(255.0f);
    for (int i = 0; i < image.rows; ++i) {
        float* pixel = image.ptr<float>(i);
        int j = 0;
        for (; j + 4 <= image.cols; j += 4) {
            // As std::clamp: the value itself unless it compares below or above.
            const cv::v_float32x4 v = (cv::v_load(pixel + j) - meanV) * gainV + targetV;
            cv::v_store(pixel + j, cv::v_select(v < lowest, lowest, cv::v_select(highest < v, highest, v)));
        }
        for (; j < image.cols; ++j)
            pixel[j] = map(pixel[j]);
    }
}

} // namespace

void photometricallyNormalize(cv::Mat& image, const cv::Mat& mask, float& mean, float& deviation)
{
    mean = 0.0f;
    deviation = 0.0f;
    // Without a masked pixel there are no statistics: the image stays as it is.
    if (!fitsMask(image, mask))
        return;

    float sum = 0.0f;
    int count = 0;
    for (int i = 0; i < image.rows; ++i) {
        const float* pixel = image.ptr<float>(i);
        const float* weight = mask.ptr<float>(i);
        for (int j = 0; j < image.cols; ++j) {
            if (weight[j] > 0) {
                sum += pixel[j];
                ++count;
            }
        }
    }
    if (count == 0)
        return;
    mean = sum / count;

    float squares = 0.0f;
    for (int i = 0; i < image.rows; ++i) {
        const float* pixel = image.ptr<float>(i);
        const float* weight = mask.ptr<float>(i);
        for (int j = 0; j < image.cols; ++j) {
            if (weight[j] > 0)
                squares += (mean - pixel[j]) * (mean - pixel[j]);
        }
    }
    deviation = std::sqrt(squares / count);
    if (double(deviation) < leastDeviation)
        return;
    mapToTarget(image, mean, deviation);
}

namespace {

// Kernel side of about six sigmas, odd.
int blurKernelSize(float sigma)
{
    const int size = int(6.0 * sigma + 1.0);
    return size % 2 == 0 ? size + 1 : size;
}

} // namespace

int rowBandCount(int rows)
{
    return (rows + rowBandRows - 1) / rowBandRows;
}

void forEachRowBand(int rows, const std::function<void(int, int, int)>& body)
{
    forEachChunk(rowBandCount(rows), [&](int band) {
        body(band, band * rowBandRows, std::min(rows, (band + 1) * rowBandRows));
    });
}

int blurRadius(float sigma)
{
    return sigma > 0 ? blurKernelSize(sigma) / 2 : 0;
}

void gaussianBlurRows(const cv::Mat& input, int inputFirst, int imageRows, float sigma, int first, int end,
                      cv::Mat& output)
{
    const int radius = blurRadius(sigma);
    const int inputEnd = inputFirst + input.rows;
    TRACKER_CHECK(std::max(0, first - radius) >= inputFirst && std::min(imageRows, end + radius) <= inputEnd,
                  "src/detector/hesaff/pyramid");
    output.create(end - first, input.cols, input.type());
    if (!(sigma > 0)) {
        input.rowRange(first - inputFirst, end - inputFirst).copyTo(output);
        return;
    }
    // The held rows, in a header of their own: the smoothing looks around a
    // band for rows up to this header's edges, and replicates beyond them.
    // The held rows reach the image's edge or the kernel's, so every band
    // reads what it would read in the whole image.
    const cv::Mat held(input.rows, input.cols, input.type(), input.data, input.step);
    const int size = 2 * radius + 1;
    forEachRowBand(end - first, [&](int, int bandFirst, int bandEnd) {
        cv::Mat band = output.rowRange(bandFirst, bandEnd);
        cv::GaussianBlur(held.rowRange(first - inputFirst + bandFirst, first - inputFirst + bandEnd), band,
                         cv::Size(size, size), sigma, sigma, cv::BORDER_REPLICATE);
    });
}

void doubleImage(const cv::Mat& input, cv::Mat& output)
{
    if (input.type() != CV_32FC1) {
        output.release();
        return;
    }
    output.create(2 * input.rows, 2 * input.cols, input.type());
    // Neighbours past the last row or column repeat it, so the last output
    // row and column copy the ones before them.
    for (int r = 0; r < input.rows; ++r) {
        const float* in = input.ptr<float>(r);
        const float* inBelow = input.ptr<float>(std::min(r + 1, input.rows - 1));
        float* out = output.ptr<float>(2 * r);
        float* outBelow = output.ptr<float>(2 * r + 1);
        for (int c = 0; c < input.cols; ++c) {
            const int c1 = std::min(c + 1, input.cols - 1);
            out[2 * c] = in[c];
            outBelow[2 * c] = 0.5f * (in[c] + inBelow[c]);
            out[2 * c + 1] = 0.5f * (in[c] + in[c1]);
            outBelow[2 * c + 1] = 0.25f * (in[c] + in[c1] + inBelow[c] + inBelow[c1]);
        }
    }
}

void halfImage(const cv::Mat& input, cv::Mat& output)
{
    if (input.type() != CV_32FC1) {
        output.release();
        return;
    }
    output.create(input.rows / 2, input.cols / 2, input.type());
    for (int r = 0; r < output.rows; ++r) {
        const float* in = input.ptr<float>(2 * r);
        float* out = output.ptr<float>(r);
        for (int c = 0; c < output.cols; ++c)
            out[c] = in[2 * c];
    }
}

void ImageStorage::release()
{
    block.release();
}

cv::Mat ImageStorage::view(int rows, int cols, int type)
{
    if (rows <= 0 || cols <= 0)
        return cv::Mat();
    const int count = rows * cols;
    if (block.type() != type || block.cols < count)
        block.create(1, count, type);
    // A header of its own size: functions that look around a matrix for its
    // parent (such as the banded smoothing) find none.
    return cv::Mat(rows, cols, type, block.data);
}
