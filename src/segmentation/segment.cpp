/*
 * Decides for each pixel of a rectangle how far it belongs to the object or to its surroundings,
 * by colour. computePosteriors fills one histogram from the rectangle and one from the ring around
 * it, then looks both up on a shrunken copy of the rectangle. The likelihoods, weighed by the
 * priors, become a pair of posteriors that getRegularizedSegmentation smooths over neighbouring
 * pixels before they are scaled back. Filling and lookup share binIndex, so both must use the same
 * channels and bins.
 */
#include "segmentation/segment.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>

#include <opencv2/imgproc.hpp>

#include "base/check.h"

namespace {

// The centre-peaked kernel: 2 / 3.14, so that it integrates to about 1.
constexpr double kernelNormalisation = 0.6369426751592356;
// About sqrt(2): the kernel's ellipse just encloses the rectangle.
constexpr double kernelSpread = 1.4142;
// The likelihoods and the regularisation run on about this many pixels.
constexpr double workingPixels = 1000.0;
constexpr int maxRegularisationSteps = 50;
// Compared with the change of the mean energy per pixel, so it does not depend on the image's
// size.
constexpr double energyTolerance = 0.1;

const char* const kSource = "src/segmentation/segment";

// A per-pixel image the caller may pass: CV_64F of the channels' size.
bool coversImage(const cv::Mat& image, const cv::Size& size) {
  // The type matters as much as the size, since weights are read with at<double>.
  return image.type() == CV_64F && image.size() == size;
}

// a / (a + b) and b / (a + b) per element, taken from the same sum; where
// both are zero there is no evidence either way and both become 0.5.
void normalisePair(cv::Mat& a, cv::Mat& b) {
  // The sum and its mask must be taken before a is overwritten. Values 1 and 3 become 0.25 and
  // 0.75.
  const cv::Mat sum = a + b;
  const cv::Mat undecided = sum == 0;
  a = a / sum;
  b = b / sum;
  a.setTo(0.5, undecided);
  b.setTo(0.5, undecided);
}

// Reflection at the border lets the kernel keep its full weight there, so a constant image stays
// constant up to the kernel's sum.
cv::Mat filtered(const cv::Mat& source, const cv::Mat& kernel) {
  cv::Mat result;
  cv::filter2D(source, result, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REFLECT);
  return result;
}

// The roi of `prior` (of the image's size, or of the roi's own) at the
// working size, or an undecided prior of 0.5.
cv::Mat workingPrior(const cv::Mat& prior, const cv::Rect& roi, const cv::Size& imageSize,
                     const cv::Size& workingSize) {
  // A prior of the roi's own size is used as it is; one of the image's size is cut to the roi. An
  // empty Mat, another type or another size counts as no prior and raises no error.
  const bool ofRoi = prior.type() == CV_64F && prior.size() == roi.size();
  if (!ofRoi && !coversImage(prior, imageSize)) return cv::Mat(workingSize, CV_64F, cv::Scalar(0.5));
  cv::Mat resized;
  cv::resize(ofRoi ? prior : prior(roi), resized, workingSize, 0, 0, cv::INTER_LINEAR);
  return resized;
}

}  // namespace

// this->bins is the count after clamping to at least 1, while the bare name in this list is the
// parameter. With 16 bins and 3 dims there are 4096 cells.
Segment::Histogram::Histogram(int dims, int bins)
    : bins(std::max(bins, 1)),
      dims(dims),
      totalBins(static_cast<int>(std::pow(this->bins, dims))),
      data(std::max(totalBins, 0), 0.0) {
  // The first channel weighs most: 16 bins and 3 dims give 256, 16 and 1.
  for (int i = 0; i < dims; ++i) multipliers.push_back(static_cast<int>(std::pow(this->bins, dims - 1 - i)));
}

// Channels must be 8-bit. With 16 bins the pixel (200, 100, 50) falls in bins 12, 6 and 3, so the
// index is 12 * 256 + 6 * 16 + 3 = 3171. The value 255 gives 15.9, cut to 15, so a bin stays below
// the count. Channels beyond dims are ignored.
int Segment::Histogram::binIndex(const std::vector<cv::Mat>& imgChannels, int row, int col) const {
  const double binsPerValue = bins * (1.0 / 256);
  const int channels = std::min(dims, static_cast<int>(imgChannels.size()));
  int index = 0;
  for (int c = 0; c < channels; ++c) {
    const int bin = static_cast<int>(imgChannels[c].at<uchar>(row, col) * binsPerValue);
    index = index + multipliers[c] * bin;
  }
  return index;
}

// Adds to what data already holds and then scales all of it, so the result sums to 1 only if the
// histogram began at zero. The rectangle includes x2 and y2 and is clipped to the image.
void Segment::Histogram::extractForegroundHistogram(std::vector<cv::Mat>& imgChannels, cv::Mat fgWeights,
                                                    bool useWeights, int x1, int y1, int x2, int y2) {
  if (imgChannels.empty()) return;
  const cv::Size size = imgChannels[0].size();
  const bool givenWeights = useWeights && coversImage(fgWeights, size);
  // Without given weights, a kernel peaked at the rectangle's centre whose
  // ellipse just encloses the rectangle.
  const double cx = x1 + (x2 - x1) * 0.5;
  const double cy = y1 + (y2 - y1) * 0.5;
  // The added 1 keeps the division finite for a rectangle of no width. For x1 = 10 and x2 = 30 the
  // half-axis is about 15.1; in a square of that size a corner has r2 of about 0.87 and still
  // weighs a little.
  const double hx = 1.0 / ((x2 - x1) * 0.5 * kernelSpread + 1);
  const double hy = 1.0 / ((y2 - y1) * 0.5 * kernelSpread + 1);
  double sum = 0;
  for (int i = std::max(y1, 0); i <= std::min(y2, size.height - 1); ++i) {
    for (int j = std::max(x1, 0); j <= std::min(x2, size.width - 1); ++j) {
      double weight;
      if (givenWeights) {
        weight = fgWeights.at<double>(i, j);
      } else {
        const double r2 = std::pow((cx - j) * hx, 2) + std::pow((cy - i) * hy, 2);
        weight = r2 <= 1 ? (1 - r2) * kernelNormalisation : 0.0;
      }
      data[binIndex(imgChannels, i, j)] += weight;
      sum += weight;
    }
  }
  // Nothing weighed: there is nothing to normalise by.
  if (sum == 0) return;
  for (double& value : data) value *= 1.0 / sum;
}

// Counts every pixel of the outer rectangle that is not in the inner one, each with weight 1. Both
// rectangles include their far edges.
void Segment::Histogram::extractBackGroundHistogram(std::vector<cv::Mat>& imgChannels, int x1, int y1, int x2,
                                                    int y2, int bx1, int by1, int bx2, int by2) {
  if (imgChannels.empty()) return;
  const cv::Size size = imgChannels[0].size();
  double count = 0;
  for (int i = std::max(by1, 0); i <= std::min(by2, size.height - 1); ++i) {
    for (int j = std::max(bx1, 0); j <= std::min(bx2, size.width - 1); ++j) {
      if (i >= y1 && i <= y2 && j >= x1 && j <= x2) continue;
      data[binIndex(imgChannels, i, j)] += 1;
      count += 1;
    }
  }
  // An empty ring (the object fills the image) leaves the histogram at 0.
  if (count == 0) return;
  for (double& value : data) value *= 1.0 / count;
}

// The channels may differ in size from those the histogram was filled from, which lets
// computePosteriors look up the shrunken rectangle.
cv::Mat Segment::Histogram::backProject(std::vector<cv::Mat>& imgChannels) {
  if (imgChannels.empty()) return cv::Mat();
  cv::Mat result(imgChannels[0].size(), CV_64F);
  for (int i = 0; i < result.rows; ++i) {
    double* row = result.ptr<double>(i);
    for (int j = 0; j < result.cols; ++j) row[j] = data[binIndex(imgChannels, i, j)];
  }
  return result;
}

std::pair<cv::Mat, cv::Mat> Segment::computePosteriors(std::vector<cv::Mat>& imgChannels, int x1, int y1, int x2,
                                                       int y2, cv::Mat fgWeights, cv::Mat fgPrior,
                                                       cv::Mat bgPrior, const Segment::Histogram& hist,
                                                       int numBins) {
  TRACKER_CHECK(imgChannels.size() > 0, kSource);
  const int rows = imgChannels[0].rows;
  const int cols = imgChannels[0].cols;
  // After clamping, x2 is at most cols - 1, so the roi below, which ends before x2, lies inside
  // the image.
  x1 = std::clamp(x1, 0, std::max(cols - 1, 0));
  x2 = std::clamp(x2, 0, std::max(cols - 1, 0));
  y1 = std::clamp(y1, 0, std::max(rows - 1, 0));
  y2 = std::clamp(y2, 0, std::max(rows - 1, 0));
  const int w = x2 - x1;
  const int h = y2 - y1;
  // An empty (or reversed) rectangle has no pixel to decide on.
  if (w <= 0 || h <= 0) {
    return {cv::Mat(std::max(h, 0), std::max(w, 0), CV_64F), cv::Mat(std::max(h, 0), std::max(w, 0), CV_64F)};
  }

  // The surroundings reach a third of the object's size beyond each side: x1 = 40 and x2 = 70 in a
  // 100-pixel row give 30 to 81.
  const int bx1 = std::max(x1 - w / 3, 0);
  const int by1 = std::max(y1 - h / 3, 0);
  const int bx2 = std::min(x2 + w / 3 + 1, cols);
  const int by2 = std::min(y2 + h / 3 + 1, rows);

  const int channels = static_cast<int>(imgChannels.size());
  // The caller's histogram is copied, not changed, and is used only if its layout matches;
  // otherwise a fresh one is filled.
  Histogram foreground = hist.bins == numBins && hist.dims == channels ? hist : Histogram(channels, numBins);
  Histogram background(channels, numBins);
  foreground.extractForegroundHistogram(imgChannels, fgWeights, fgWeights.cols > 0, x1, y1, x2, y2);
  background.extractBackGroundHistogram(imgChannels, x1, y1, x2, y2, bx1, by1, bx2, by2);

  const cv::Size working = workingSize(w, h);
  const cv::Rect roi(x1, y1, w, h);
  std::vector<cv::Mat> workingChannels(imgChannels.size());
  for (size_t c = 0; c < imgChannels.size(); ++c) {
    cv::resize(imgChannels[c](roi), workingChannels[c], working, 0, 0, cv::INTER_LINEAR);
  }
  const cv::Size imageSize(cols, rows);
  // Resizing gives these priors memory of their own, so the regularisation can overwrite them
  // without touching the caller's images.
  cv::Mat fgWorkingPrior = workingPrior(fgPrior, roi, imageSize, working);
  cv::Mat bgWorkingPrior = workingPrior(bgPrior, roi, imageSize, working);

  const cv::Mat fgLikelihood = foreground.backProject(workingChannels).mul(fgWorkingPrior);
  const cv::Mat bgLikelihood = background.backProject(workingChannels).mul(bgWorkingPrior);

  // The ratio of the background rectangle's diagonal to the object's weighs
  // the two likelihoods by the areas they were drawn from.
  const double rho = std::sqrt((std::pow(bx2 - bx1, 2) + std::pow(by2 - by1, 2)) /
                               (std::pow(w, 2) + std::pow(h, 2)));
  // A 30 by 30 object away from the image's edges has a 51 by 51 background rectangle, so rho is
  // 1.7 and a about 0.37.
  const double a = 1.0 / (1.0 + rho);
  cv::Mat fgPosterior = a * fgLikelihood;
  cv::Mat bgShare = rho * bgLikelihood;
  normalisePair(fgPosterior, bgShare);
  cv::Mat bgPosterior = 1.0 - fgPosterior;

  const std::pair<cv::Mat, cv::Mat> regularized =
      getRegularizedSegmentation(fgPosterior, bgPosterior, fgWorkingPrior, bgWorkingPrior);
  std::pair<cv::Mat, cv::Mat> result;
  cv::resize(regularized.first, result.first, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
  cv::resize(regularized.second, result.second, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
  return result;
}

// Only shrinks: 100 by 50 has 5000 pixels, so s is about 0.447 and the result 44 by 22. The
// product is taken in double so that it cannot overflow an int.
cv::Size Segment::workingSize(int w, int h) {
  const double s = std::min(1.0, std::sqrt(workingPixels / (static_cast<double>(w) * h)));
  // A long thin rectangle would otherwise scale to no pixel at all.
  return cv::Size(std::max(static_cast<int>(w * s), 1), std::max(static_cast<int>(h * s), 1));
}

// About 6 % of the width, rounded: 44 columns give 3, and up to 24 columns give 1.
int Segment::regularizationRadius(int cols) {
  const int r = static_cast<int>(std::floor(3.0 * cols / 50 + 0.5));
  return r <= 1 ? 1 : r;
}

// Works on the priors in place and leaves the posteriors as they are. Each pass multiplies every
// pixel by the average of its neighbours, so agreement between them is reinforced, and feeds the
// outcome back as the next pass's priors.
std::pair<cv::Mat, cv::Mat> Segment::getRegularizedSegmentation(cv::Mat& fgPosterior, cv::Mat& bgPosterior,
                                                                cv::Mat& fgPrior, cv::Mat& bgPrior) {
  const int r = regularizationRadius(bgPosterior.cols);
  const double sigma = r / 3.0;
  const double pi = std::acos(-1.0);
  cv::Mat gauss(2 * r + 1, 2 * r + 1, CV_64F);
  for (int i = -r; i <= r; ++i) {
    for (int j = -r; j <= r; ++j) {
      gauss.at<double>(i + r, j + r) = std::exp(-(i * i + j * j) / (2 * sigma * sigma)) / (2 * pi * sigma * sigma);
    }
  }
  const double centre = gauss.at<double>(r, r);
  // K0 averages the neighbours only; K1 adds the pixel itself.
  cv::Mat k0 = gauss.clone();
  k0.at<double>(r, r) = 0;
  // Without the centre the remaining weights sum to 1, and K1 therefore sums to 2.
  k0 /= cv::sum(gauss)[0] - centre;
  cv::Mat k1 = k0.clone();
  k1.at<double>(r, r) = 1;

  const double epsilon = std::numeric_limits<double>::epsilon();
  double previous = std::numeric_limits<double>::max();
  cv::Mat f, g;
  for (int step = 0; step < maxRegularisationSteps; ++step) {
    // epsilon keeps both products above zero where a prior or posterior is 0, so the logarithms
    // below stay finite.
    const cv::Mat v = fgPrior.mul(fgPosterior) + epsilon;
    const cv::Mat A = bgPrior.mul(bgPosterior) + epsilon;

    cv::Mat hPrior = filtered(fgPrior, k0).mul(fgPrior);
    cv::Mat lPrior = filtered(bgPrior, k0).mul(bgPrior);
    normalisePair(hPrior, lPrior);
    const cv::Mat hs = filtered(hPrior, k1);
    const cv::Mat ls = filtered(lPrior, k1);

    cv::Mat o = filtered(v, k0).mul(v);
    cv::Mat u = filtered(A, k0).mul(A);
    normalisePair(o, u);
    f = filtered(o, k1);
    g = filtered(u, k1);

    // Each of the four terms was filtered with K1, so f + g and hs + ls are both about 2. A
    // quarter of their sum makes the new priors add up to about 1, and normalisePair removes what
    // rounding leaves.
    fgPrior = (f + hs) * 0.25;
    bgPrior = (g + ls) * 0.25;
    normalisePair(fgPrior, bgPrior);

    cv::Mat logF, logG;
    cv::log(f, logF);
    cv::log(g, logG);
    const double energy = -(cv::sum(logF)[0] + cv::sum(logG)[0]) / (2.0 * f.rows * f.cols);
    // previous starts at the largest double, so the first pass cannot stop the loop and at least
    // two are made.
    if (std::abs(previous - energy) < energyTolerance) break;
    previous = energy;
  }
  // These are the last pass's values; at each pixel they add up to about 2, not 1.
  return {f, g};
}
