#include "detector/freak/freak.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include <opencv2/imgproc.hpp>

#include "base/parallel_chunks.h"
#include "base/vector_builds.h"
#include "detector/freak/retina_pattern.h"

#if defined(__x86_64__)
namespace freak_lanes {
// In its own file, built for AVX2: the means of the first fields (dx, dy,
// half side, one after the other) of an upright pattern at (x, y), four at a
// time, as boxMean makes each from a 32-bit integral image. Returns how many
// it made, a multiple of four.
int boxMeansAvx2(const int* integral, std::ptrdiff_t step, int integralCols, int integralRows, double x,
                 double y, const double* fields, int count, double* means);
}  // namespace freak_lanes
#endif

namespace {

// The pattern is prepared at discrete scales, this many per octave.
constexpr int scalesPerOctave = 16;
// A box of half side sigma*sqrt(3) has the variance of the Gaussian it
// replaces; it never shrinks below one pixel.
const double boxPerSigma = std::sqrt(3.0);
constexpr double smallestHalfSide = 0.5;
// Keypoints per parallel chunk of a description.
constexpr int kChunkKeypoints = 128;

// Integral of the pixel-constant image over [0, x) x [0, y), for real x, y:
// the integral image is exactly bilinear within each pixel. Its sums are
// whole numbers, the same as doubles whatever type holds them.
template <class Sum>
inline __attribute__((always_inline)) double areaUpTo(const cv::Mat& integral, double x, double y) {
  const int x0 = std::min(static_cast<int>(x), integral.cols - 2);
  const int y0 = std::min(static_cast<int>(y), integral.rows - 2);
  const double fx = x - x0;
  const double fy = y - y0;
  const Sum* top = integral.ptr<Sum>(y0);
  const Sum* bottom = integral.ptr<Sum>(y0 + 1);
  return (1 - fy) * ((1 - fx) * double(top[x0]) + fx * double(top[x0 + 1])) +
         fy * ((1 - fx) * double(bottom[x0]) + fx * double(bottom[x0 + 1]));
}

// Mean grey value over the square of half side h centred on (x, y), in
// continuous coordinates where pixel (i, j) covers [j, j + 1) x [i, i + 1).
template <class Sum>
double boxMean(const cv::Mat& integral, double x, double y, double h) {
  const double sum = areaUpTo<Sum>(integral, x + h, y + h) - areaUpTo<Sum>(integral, x - h, y + h) -
                     areaUpTo<Sum>(integral, x + h, y - h) + areaUpTo<Sum>(integral, x - h, y - h);
  return sum / (4 * h * h);
}

// 32-bit sums where the whole image's sum fits them, else doubles.
int integralDepth(const cv::Mat& grey) {
  const double largestSum = 255.0 * double(grey.rows) * double(grey.cols);
  return largestSum <= double(std::numeric_limits<int>::max()) ? CV_32S : CV_64F;
}

// The selection depends on the pattern alone and costs a few milliseconds:
// made once, on first use.
const std::vector<std::pair<int, int>>& selectedPairs() {
  static const std::vector<std::pair<int, int>> pairs =
      comparisonPairs(retinaFields(), Freak::descriptorBits);
  return pairs;
}

cv::Mat toGrey(const cv::Mat& image) {
  if (image.depth() != CV_8U) return cv::Mat();
  cv::Mat grey;
  switch (image.channels()) {
    case 1:
      return image;
    case 3:
      cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
      return grey;
    case 4:
      cv::cvtColor(image, grey, cv::COLOR_BGRA2GRAY);
      return grey;
    default:
      return cv::Mat();
  }
}

}  // namespace

Freak::Freak(bool orientationNormalized, bool scaleNormalized, float patternScale, int nOctaves)
    : orientationNormalized_(orientationNormalized),
      scaleNormalized_(scaleNormalized),
      patternScale_(patternScale) {
  const std::vector<ReceptiveField> fields = retinaFields();
  pairs_ = selectedPairs();

  // Fields at the same radius and opposite angles: 3 per ring.
  for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
    for (int j = i + 1; j < static_cast<int>(fields.size()); ++j) {
      const double dx = fields[i].x - fields[j].x;
      const double dy = fields[i].y - fields[j].y;
      const double length = std::hypot(dx, dy);
      const bool opposite = std::abs(fields[i].x + fields[j].x) < 1e-9 &&
                            std::abs(fields[i].y + fields[j].y) < 1e-9 && length > 0;
      if (opposite) orientationPairs_.push_back({i, j, dx / length, dy / length});
    }
  }

  const int scaleCount = std::max(nOctaves, 0) * scalesPerOctave + 1;
  for (int s = 0; s < scaleCount; ++s) {
    const double outerRadius = 0.5 * patternScale * std::pow(2.0, static_cast<double>(s) / scalesPerOctave);
    ScaledPattern pattern{{}, 0.0};
    for (const ReceptiveField& field : fields) {
      const double halfSide = std::max(smallestHalfSide, field.sigma * outerRadius * boxPerSigma);
      pattern.fields.push_back({field.x * outerRadius, field.y * outerRadius, halfSide});
      pattern.halfExtent =
          std::max(pattern.halfExtent, std::hypot(field.x, field.y) * std::abs(outerRadius) + halfSide);
    }
    scales_.push_back(pattern);
  }
}

int Freak::scaleIndex(float keypointSize) const {
  if (!scaleNormalized_) return 0;
  const double ratio = keypointSize / patternScale_;
  if (!(ratio > 1)) return 0;
  const double step = std::round(scalesPerOctave * std::log2(ratio));
  const int last = static_cast<int>(scales_.size()) - 1;
  return step >= last ? last : static_cast<int>(step);
}

float Freak::dominantAngle(const std::vector<double>& means) const {
  double ox = 0;
  double oy = 0;
  for (const OrientationPair& pair : orientationPairs_) {
    const double difference = means[pair.first] - means[pair.second];
    ox += difference * pair.ux;
    oy += difference * pair.uy;
  }
  const double degrees = std::atan2(oy, ox) * 180.0 / std::acos(-1.0);
  return static_cast<float>(degrees < 0 ? degrees + 360.0 : degrees);
}

void Freak::compute(const cv::Mat& image, std::vector<cv::KeyPoint>& keypoints,
                    cv::Mat& descriptors) const {
  cv::Mat integral;
  compute(image, keypoints, descriptors, integral);
}

void Freak::compute(const cv::Mat& image, std::vector<cv::KeyPoint>& keypoints, cv::Mat& descriptors,
                    cv::Mat& integral) const {
  const cv::Mat grey = toGrey(image);
  cv::Mat rows(static_cast<int>(keypoints.size()), descriptorBytes, CV_8U);
  if (grey.empty()) {
    keypoints.clear();
    descriptors = rows.rowRange(0, 0).clone();
    return;
  }
  cv::integral(grey, integral, integralDepth(grey));
  const bool wholeSums = integral.depth() == CV_32S;

  // Fixed chunks of keypoints are described in parallel, each row in the
  // keypoint's own place; the kept ones are then closed up in order.
  std::vector<uchar> kept(keypoints.size(), 0);
  const int count = static_cast<int>(keypoints.size());
  const int chunks = (count + kChunkKeypoints - 1) / kChunkKeypoints;
  forEachChunk(chunks, [&](int c) {
    std::vector<double> means(scales_.front().fields.size());
    const int end = std::min(count, (c + 1) * kChunkKeypoints);
    for (int k = c * kChunkKeypoints; k < end; ++k)
      kept[size_t(k)] =
          wholeSums ? describe<int>(integral, grey.size(), keypoints[size_t(k)], means, rows.ptr<uchar>(k))
                    : describe<double>(integral, grey.size(), keypoints[size_t(k)], means, rows.ptr<uchar>(k));
  });
  int last = 0;
  for (int k = 0; k < count; ++k) {
    if (!kept[size_t(k)]) continue;
    if (last != k) {
      keypoints[size_t(last)] = keypoints[size_t(k)];
      rows.row(k).copyTo(rows.row(last));
    }
    ++last;
  }
  keypoints.resize(size_t(last));
  descriptors = rows.rowRange(0, last).clone();
}

template <class Sum>
bool Freak::describe(const cv::Mat& integral, cv::Size image, cv::KeyPoint& keypoint,
                     std::vector<double>& means, uchar* row) const {
  const ScaledPattern& pattern = scales_[scaleIndex(keypoint.size)];
  // Keypoints sit at pixel centres.
  const double x = keypoint.pt.x + 0.5;
  const double y = keypoint.pt.y + 0.5;
  const double e = pattern.halfExtent;
  const bool inside = x - e >= 0 && y - e >= 0 && x + e <= image.width && y + e <= image.height;
  if (!inside) return false;

  size_t f = 0;
#if defined(__x86_64__)
  static_assert(sizeof(ScaledField) == 3 * sizeof(double), "the fields are read as triples of doubles");
  if constexpr (std::is_same_v<Sum, int>)
    if (avx2Usable())
      f = size_t(freak_lanes::boxMeansAvx2(integral.ptr<int>(), std::ptrdiff_t(integral.step1()),
                                           integral.cols, integral.rows, x, y, &pattern.fields.front().dx,
                                           int(means.size()), means.data()));
#endif
  for (; f < means.size(); ++f) {
    const ScaledField& field = pattern.fields[f];
    means[f] = boxMean<Sum>(integral, x + field.dx, y + field.dy, field.halfSide);
  }
  if (orientationNormalized_) {
    keypoint.angle = dominantAngle(means);
    const double radians = keypoint.angle * std::acos(-1.0) / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    for (size_t f = 0; f < means.size(); ++f) {
      const ScaledField& field = pattern.fields[f];
      means[f] = boxMean<Sum>(integral, x + c * field.dx - s * field.dy, y + s * field.dx + c * field.dy,
                         field.halfSide);
    }
  }

  // Bit b of byte k is pair 8k + b; without branches, as the comparisons
  // are as good as random.
  for (int byte = 0; byte < descriptorBytes; ++byte) {
    unsigned bits = 0;
    for (int b = 0; b < 8; ++b) {
      const std::pair<int, int>& pair = pairs_[8 * byte + b];
      bits |= static_cast<unsigned>(means[pair.first] > means[pair.second]) << b;
    }
    row[byte] = static_cast<uchar>(bits);
  }
  return true;
}
