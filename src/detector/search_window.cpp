/*
 * Chooses the part of a frame to search around an expected region, treating each axis on its own,
 * and falls back to the whole frame when the inputs give no usable window.
 */
#include "detector/search_window.h"

#include <algorithm>
#include <cmath>

namespace {

// [low, high) of one axis: `length` around `centre`, widened to the least
// side and moved inside [0, size) where it fits.
void span(double centre, double length, int size, int& low, int& high) {
  length = std::max(length, double(std::min(kLeastSearchSide, size)));
  double from = centre - length / 2;
  // Shifting keeps the full length at a border: 256 pixels around centre 100 would start at -28,
  // so the window becomes [0, 256). A length beyond the frame starts at 0 and is cut by the limits
  // below.
  from = std::min(std::max(from, 0.0), std::max(0.0, size - length));
  low = std::max(0, int(std::floor(from)));
  high = std::min(size, int(std::ceil(from + length)));
}

}  // namespace

cv::Rect searchWindow(const BBox& expected, cv::Size frame, double sides) {
  const cv::Rect whole(0, 0, frame.width, frame.height);
  // Written as a negation so that a NaN sides also gives the whole frame.
  if (!(sides > 0) || expected.isNull()) return whole;
  const float xs[] = {expected.tl.x, expected.tr.x, expected.bl.x, expected.br.x};
  const float ys[] = {expected.tl.y, expected.tr.y, expected.bl.y, expected.br.y};
  for (int k = 0; k < 4; ++k)
    if (!std::isfinite(xs[k]) || !std::isfinite(ys[k])) return whole;
  const double left = *std::min_element(xs, xs + 4), right = *std::max_element(xs, xs + 4);
  const double top = *std::min_element(ys, ys + 4), bottom = *std::max_element(ys, ys + 4);
  int x0, x1, y0, y1;
  span((left + right) / 2, (right - left) * sides, frame.width, x0, x1);
  span((top + bottom) / 2, (bottom - top) * sides, frame.height, y0, y1);
  if (x1 <= x0 || y1 <= y0) return whole;
  return cv::Rect(x0, y0, x1 - x0, y1 - y0);
}
