#include "colortracker/colortracker.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "colortracker/size_and_confidence.h"

namespace {

const int kBinsPerChannel = 16;
const int kValueRange = 256;
const double kKernel = 0.6369426751592356;  // 2 / 3.14, scale of the Epanechnikov profile
const double kAxisFactor = 1.4142;          // lets the kernel ellipse reach the rectangle's corners
const double kLearningRate = 0.02;
const double kInitialMargin = 5.0;       // pixels searched beyond the kernel
const double kMarginGrowth = 3.0;        // when the first window holds nothing usable
const double kConvergenceShift = 0.1;    // squared pixels
const double kBackgroundBalance = 0.5;   // target share of background-like mass
const double kBackgroundTermLimit = 0.05;
const double kRegularisationLimit = 0.1;
const double kScaleMomentum = 0.7, kScaleStep = 0.3;  // old scale and new estimate

// (int) truncation toward zero that stays defined for values far outside the
// frame and for NaN; differences of two results still fit an int.
int truncateToInt(double v) {
  const double limit = 1e9;
  if (std::isnan(v)) return 0;
  return int(std::max(-limit, std::min(limit, v)));
}

double clampMagnitude(double v, double limit) {
  if (std::fabs(v) > limit) return v > 0 ? limit : -limit;
  return v;
}

bool hasMass(const Histogram& h) {
  return std::any_of(h.data.begin(), h.data.end(), [](double v) { return v > 0; });
}

struct PixelRect {
  int x1, y1, x2, y2;
};

// Inclusive integer rectangle of an axis-aligned region, clipped to the frame
// at the top-left by the start and at the bottom-right by the end corner.
PixelRect pixelRect(const BBox& r, const cv::Mat& image) {
  return {r.tl.x > 0 ? truncateToInt(r.tl.x) : 0, r.tl.y > 0 ? truncateToInt(r.tl.y) : 0,
          truncateToInt(std::min(r.br.x, float(image.cols - 1))),
          truncateToInt(std::min(r.br.y, float(image.rows - 1)))};
}

}  // namespace

ColorTracker::ColorTracker()
    : fgModel(kBinsPerChannel, kValueRange), bgModel(kBinsPerChannel, kValueRange) {}

bool ColorTracker::takes(const cv::Mat& img) const {
  return img.type() == CV_8UC3 && img.size() == frame.size();
}

void ColorTracker::preprocessImage(cv::Mat& img) {
  if (takes(img)) img.copyTo(frame);
  pixels = frame;
}

void ColorTracker::extractForegroundHistogram(int x1, int y1, int x2, int y2, Histogram& hist) {
  if ((double(y2) - y1) * (double(x2) - x1) <= 0) return;
  const long long hw = ((long long)x2 - x1) / 2, hh = ((long long)y2 - y1) / 2;
  const long long cx = x1 + hw, cy = y1 + hh;
  const double kx = 1.0 / (hw * kAxisFactor + 1), ky = 1.0 / (hh * kAxisFactor + 1);

  // The kernel belongs to the whole rectangle; only its pixels inside the
  // frame are read.
  const int xs = std::max(x1, 0), xe = std::min(x2, pixels.cols - 1);
  const int ys = std::max(y1, 0), ye = std::min(y2, pixels.rows - 1);
  hist.clear();
  hist.prepareBins();
  for (int y = ys; y <= ye; ++y) {
    const uchar* row = pixels.ptr<uchar>(y);
    const double dy = double(cy - y) * ky;
    for (int x = xs; x <= xe; ++x) {
      const double dx = double(cx - x) * kx;
      const double d = dx * dx + dy * dy;
      const uchar* px = row + 3 * x;
      hist.add(px[0], px[1], px[2], d <= 1 ? kKernel * (1 - d) : 0.0);
    }
  }
  hist.normalize();
}

void ColorTracker::extractBackgroundHistogram(int x1, int y1, int x2, int y2, Histogram& hist) {
  const long long ow = ((long long)x2 - x1) / 2, oh = ((long long)y2 - y1) / 2;
  const int xs = int(std::max(0LL, x1 - ow)), xe = int(std::min((long long)pixels.cols, x2 + ow + 1));
  const int ys = int(std::max(0LL, y1 - oh)), ye = int(std::min((long long)pixels.rows, y2 + oh + 1));
  hist.clear();
  hist.prepareBins();
  for (int y = ys; y < ye; ++y) {
    const uchar* row = pixels.ptr<uchar>(y);
    for (int x = xs; x < xe; ++x) {
      if (x >= x1 && x <= x2 && y >= y1 && y <= y2) continue;
      const uchar* px = row + 3 * x;
      hist.add(px[0], px[1], px[2], 1.0);
    }
  }
  hist.normalize();
}

cv::Point ColorTracker::histMeanShiftIsotropicScale(double x1, double y1, double x2, double y2,
                                                    double* scale, int* iterations) {
  const double hw0 = 0.5 * (x2 - x1), hh0 = 0.5 * (y2 - y1);
  float cx = float(x1 + hw0), cy = float(y1 + hh0);
  double s = 1.0, mx = kInitialMargin, my = kInitialMargin, hw = hw0, hh = hh0;
  int count = kMeanShiftIterationLimit;
  const int cols = pixels.cols, rows = pixels.rows;

  for (int i = 1; i <= kMeanShiftIterationLimit; ++i) {
    const double rx = hw + mx, ry = hh + my;
    const int wx1 = std::max(0, truncateToInt(cx - rx)), wx2 = std::min(cols - 1, truncateToInt(cx + rx));
    const int wy1 = std::max(0, truncateToInt(cy - ry)), wy2 = std::min(rows - 1, truncateToInt(cy + ry));

    Histogram q(kBinsPerChannel, kValueRange);
    extractForegroundHistogram(wx1, wy1, wx2, wy2, q);
    const double rhoF = q.computeSimilarity(&fgModel), rhoB = q.computeSimilarity(&bgModel);

    double W = 0, X = 0, Y = 0, R = 0, E = 0, Bq = 0, Fm = 0;
    // Histograms made alike share their bins: one index then reads all three,
    // and a pixel's weight depends on its bin alone, worked out when a pixel
    // first reads the bin in this iteration.
    const bool sharedBins = q.sameBins(fgModel) && q.sameBins(bgModel);
    const auto weigh = [&](double qv, double fv, double bv) {
      const double rf = std::sqrt(fv / qv);
      const double rb = std::sqrt(bv / qv);
      double w = rf / rhoF - rb / rhoB;
      if (w < 0) w = 0;
      return BinWeight{qv, fv, w, rb > rf};
    };
    binWeights.startIteration(q.data.size());
    // A pixel's two normalised distances are sums of a term of its column and
    // one of its row: the columns' are worked out once per iteration, with
    // the operations each pixel made.
    columnTerms.clear();
    for (int x = wx1; x < wx2; ++x) {
      const float dx = cx - float(x);
      const double ox = -dx;
      columnTerms.push_back({(dx / rx) * (dx / rx), (ox / hw0) * (ox / hw0)});
    }
    // The window's last row and column are left out.
    for (int y = wy1; y < wy2; ++y) {
      const uchar* row = pixels.ptr<uchar>(y);
      const float dy = cy - float(y);
      const double oy = -dy;  // the offset from the centre, y - cy
      const double rowDistance = (dy / ry) * (dy / ry), rowRadius = (oy / hh0) * (oy / hh0);
      for (int x = wx1; x < wx2; ++x) {
        const ColumnTerms& column = columnTerms[size_t(x - wx1)];
        const double d = column.distance + rowDistance;
        if (!(d <= 1)) continue;
        const float dx = cx - float(x);
        const uchar* px = row + 3 * x;
        BinWeight pixel;
        const long bin = sharedBins ? q.binIndex(px[0], px[1], px[2]) : -1;
        if (bin >= 0) {
          const BinWeight* known = binWeights.find(bin);
          pixel = known ? *known
                        : binWeights.keep(bin, weigh(q.valueAt(bin), fgModel.valueAt(bin),
                                                     bgModel.valueAt(bin)));
        } else {
          pixel = weigh(q.getValue(px[0], px[1], px[2]), fgModel.getValue(px[0], px[1], px[2]),
                        bgModel.getValue(px[0], px[1], px[2]));
        }
        const double w = pixel.w;
        const double ox = -dx;  // the offset from the centre, x - cx
        W += kKernel * w;
        X += ox * kKernel * w;
        Y += oy * kKernel * w;
        R += std::sqrt(column.radius + rowRadius) * kKernel * w;
        E += w * kKernel * (1 - d);
        if (pixel.backgroundLike) Bq += pixel.q;
        Fm += pixel.f;
      }
    }

    const float nx = float(X / W + cx), ny = float(Y / W + cy);
    const double b = clampMagnitude(kBackgroundBalance - Bq / Fm, kBackgroundTermLimit);
    const double r = clampMagnitude(-std::log(s), kRegularisationLimit);
    const double shiftX = double(nx) - cx, shiftY = double(ny) - cy;
    if (shiftX * shiftX + shiftY * shiftY < kConvergenceShift) {
      count = i - 1;
      break;
    }
    if (!std::isfinite(W) || !(W > 0)) {
      // Nothing usable: the first time, look further around the same centre.
      if (i == 1) {
        mx *= kMarginGrowth;
        my *= kMarginGrowth;
      }
      continue;
    }
    const double estimate = (1 - E / W) * s + (R / W) / s + b + r;
    const double updated = kScaleMomentum * s + kScaleStep * estimate;
    // A rectangle without width or height gives the scale no measure (its
    // normalised distances are not finite): the scale stays, the centre moves.
    if (std::isfinite(updated) && updated > 0) s = updated;
    cx = nx;
    cy = ny;
    if (mx > kInitialMargin) {
      mx /= kMarginGrowth;
      my /= kMarginGrowth;
    }
    if (i == kMeanShiftIterationLimit) break;
    hw = hw0 * s;
    hh = hh0 * s;
  }

  if (scale) *scale = s;
  if (iterations) *iterations = count;
  return cv::Point(truncateToInt(cx), truncateToInt(cy));
}

void ColorTracker::track(cv::Mat& img, double x1, double y1, double x2, double y2) {
  // `frame` stays the previous frame until the end; a frame that cannot be
  // taken in is tracked as the previous one again.
  pixels = takes(img) ? img : frame;

  const double w = x2 - x1, h = y2 - y1;
  double s = 1;
  int n = 0;
  const cv::Point p = histMeanShiftIsotropicScale(x1, y1, x2, y2, &s, &n);

  std::optional<double> backwardScale;
  if (needsBackwardCheck(s)) {
    const double fw = adaptedSize(w, s, std::nullopt, 0, 0), fh = adaptedSize(h, s, std::nullopt, 0, 0);
    // The backward run reads the previous frame in place of the current one.
    const cv::Mat current = pixels;
    double sb = 1;
    pixels = frame;
    histMeanShiftIsotropicScale(p.x - fw / 2, p.y - fh / 2, p.x + fw / 2, p.y + fh / 2, &sb, nullptr);
    pixels = current;
    backwardScale = sb;
  }
  const double alpha = nominalPullWeight(w, nominalWidth);
  const double a = adaptedSize(w, s, backwardScale, alpha, nominalWidth) / 2;
  const double b = adaptedSize(h, s, backwardScale, alpha, nominalHeight) / 2;

  const int fx1 = std::max(0, truncateToInt(p.x - a)), fy1 = std::max(0, truncateToInt(p.y - b));
  const int fx2 = std::min(pixels.cols - 1, truncateToInt(p.x + a));
  const int fy2 = std::min(pixels.rows - 1, truncateToInt(p.y + b));
  Histogram f(kBinsPerChannel, kValueRange), g(kBinsPerChannel, kValueRange);
  extractForegroundHistogram(fx1, fy1, fx2, fy2, f);
  extractBackgroundHistogram(fx1, fy1, fx2, fy2, g);
  if (hasMass(f)) {
    confidence = trackingConfidence(bgModel.computeSimilarity(&f), n);
    fgModel.addExpHist(kLearningRate, f);
    bgModel.addExpHist(kLearningRate, g);
  } else {
    // A region without a pixel in the frame gives no evidence and nothing to learn.
    confidence = 0;
  }

  currentRegion.tl = cv::Point2f(float(p.x - a), float(p.y - b));
  currentRegion.tr = cv::Point2f(float(p.x + a), float(p.y - b));
  currentRegion.bl = cv::Point2f(float(p.x - a), float(p.y + b));
  currentRegion.br = cv::Point2f(float(p.x + a), float(p.y + b));
  preprocessImage(img);
}

void ColorTracker::init(cv::Mat& img, BBox& region) {
  frame = cv::Mat::zeros(img.size(), CV_8UC3);
  currentRegion = region;
  currentRegion.convertToAxisAlignBBox(true);
  const PixelRect r = pixelRect(currentRegion, frame);
  preprocessImage(img);

  fgModel = Histogram(kBinsPerChannel, kValueRange);
  bgModel = Histogram(kBinsPerChannel, kValueRange);
  extractForegroundHistogram(r.x1, r.y1, r.x2, r.y2, fgModel);
  extractBackgroundHistogram(r.x1, r.y1, r.x2, r.y2, bgModel);
  nominalWidth = r.x2 - r.x1;
  nominalHeight = r.y2 - r.y1;
}

void ColorTracker::setTrackerPosition(BBox& region, bool resetBackground, bool updateForeground,
                                      double alpha) {
  currentRegion = region;
  currentRegion.convertToAxisAlignBBox(true);
  const PixelRect r = pixelRect(currentRegion, pixels);
  if (updateForeground) {
    Histogram observed(kBinsPerChannel, kValueRange);
    extractForegroundHistogram(r.x1, r.y1, r.x2, r.y2, observed);
    // A model never learnt (the first region had no area) cannot be blended.
    if (fgModel.data.empty())
      fgModel = observed;
    else
      fgModel.addExpHist(alpha, observed);
    nominalWidth = r.x2 - r.x1;
    nominalHeight = r.y2 - r.y1;
  }
  if (resetBackground) extractBackgroundHistogram(r.x1, r.y1, r.x2, r.y2, bgModel);
}
