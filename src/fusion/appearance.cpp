/*
 * Measures how well a region of a frame matches the object, by grey correlation with a template
 * and by a weighted colour histogram. Two further helpers turn such measurements and the trackers'
 * own confidences into bounded observations. The functions keep no state between calls.
 */
#include "fusion/appearance.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

cv::Mat warpTemplate(const cv::Mat& grey, const BBox& r, int width, int height) {
  const cv::Point2f from[4] = {r.tl, r.tr, r.bl, r.br};
  const cv::Point2f to[4] = {{0, 0},
                             {float(width - 1), 0},
                             {0, float(height - 1)},
                             {float(width - 1), float(height - 1)}};
  cv::Mat patch;
  cv::Mat warp = cv::getPerspectiveTransform(from, to);
  cv::warpPerspective(grey, patch, warp, cv::Size(width, height), cv::INTER_LINEAR,
                      cv::BORDER_CONSTANT, cv::Scalar(0));
  return patch;
}

Histogram regionHistogram(const cv::Mat& colour, BBox region) {
  Histogram hist(16, 256);
  if (!region.isAxisAligned()) region.convertToAxisAlignBBox(true);
  // A bound that is not a number leaves the rectangle empty.
  auto bound = [](float v, int limit) {
    // The limit is applied before the conversion, since a float too large for int has no defined
    // result.
    return std::isnan(v) ? -1 : int(std::min(double(v), double(limit)));
  };
  // The left bound may reach cols while the right one stops at cols - 1, so a box beyond the right
  // edge comes out empty: at 640 columns, 700 to 750 gives 640 and 639.
  const int x0 = region.tl.x > 0 ? bound(region.tl.x, colour.cols) : 0;
  const int y0 = region.tl.y > 0 ? bound(region.tl.y, colour.rows) : 0;
  const int x1 = bound(region.br.x, colour.cols - 1);
  const int y1 = bound(region.br.y, colour.rows - 1);
  // A rectangle turned inside out holds no pixel either.
  if (x1 <= x0 || y1 <= y0) return hist;

  const double cx = x0 + (x1 - x0) * 0.5, cy = y0 + (y1 - y0) * 0.5;
  // The factor 1.4142 stretches the kernel to include the corners: for a square from 10 to 30, a
  // corner has dx = dy = 10 / 15.142, so d is about 0.87 and its weight stays positive.
  const double kx = 1.0 / ((x1 - x0) * 0.5 * 1.4142 + 1);
  const double ky = 1.0 / ((y1 - y0) * 0.5 * 1.4142 + 1);
  // Epanechnikov profile scaled by 2 / pi.
  const double profileScale = 0.6369426751592356;
  // Pixel by pixel into the bins, as insertValues would take them from
  // vectors of every pixel.
  hist.prepareBins();
  for (int y = y0; y <= y1; ++y) {
    const uchar* row = colour.ptr<uchar>(y);
    for (int x = x0; x <= x1; ++x) {
      const double dx = (cx - x) * kx, dy = (cy - y) * ky;
      const double d = dx * dx + dy * dy;
      const uchar* px = row + 3 * x;
      hist.add(px[0], px[1], px[2], d <= 1 ? profileScale * (1 - d) : 0.0);
    }
  }
  hist.normalize();
  return hist;
}

float templateScore(const cv::Mat& patch, const cv::Mat& templ) {
  cv::Mat result;
  // Both images must have the same size, as only the first result is read.
  cv::matchTemplate(patch, templ, result, cv::TM_CCOEFF_NORMED);
  const float r = result.at<float>(0, 0);
  return (r + 1.0f) * 0.5f;
}

double gatedConfidence(const BBox& r, const cv::Size& frame, double confidence) {
  auto clip = [](float v, int limit) {
    if (!(v > 0)) return 0.0f;
    return std::min(v, float(limit));
  };
  auto clipped = [&](const cv::Point2f& p) {
    return cv::Point2f(clip(p.x, frame.width - 1), clip(p.y, frame.height - 1));
  };
  const double inside =
      BBox::polygonArea({clipped(r.tl), clipped(r.bl), clipped(r.br), clipped(r.tr)});
  const double whole = BBox::polygonArea({r.tl, r.bl, r.br, r.tr});
  // A rectangle reaching from x = -50 to 50 keeps half its area and yields 0. If both areas are 0
  // the ratio is NaN, which fails the comparison and also yields 0.
  const double ratio = inside / whole;
  return ratio > 0.6 ? confidence : 0.0;
}

double boundedObservation(double value) {
  if (std::isnan(value)) return 0.0;
  return std::min(1.0, std::max(0.0, value));
}
