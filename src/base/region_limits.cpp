/*
 * Judges a region by the upright box around its four corners: the values must be finite, the box
 * not too large for the frame, and its overlap with the frame at least one pixel each way.
 */
#include "base/region_limits.h"

#include <algorithm>
#include <cmath>

namespace {

// No object region is this many frame sides wide or high.
constexpr double maxFrameMultiple = 4.0;

}  // namespace

bool regionTrackable(const BBox& r, const cv::Size& frame) {
  const float xs[4] = {r.tl.x, r.tr.x, r.bl.x, r.br.x};
  const float ys[4] = {r.tl.y, r.tr.y, r.bl.y, r.br.y};
  // Comes first because comparisons with NaN are false, which would make the minimum and maximum
  // below meaningless.
  for (int k = 0; k < 4; ++k)
    if (!std::isfinite(xs[k]) || !std::isfinite(ys[k])) return false;
  const double minX = *std::min_element(xs, xs + 4), maxX = *std::max_element(xs, xs + 4);
  const double minY = *std::min_element(ys, ys + 4), maxY = *std::max_element(ys, ys + 4);
  if (maxX - minX > maxFrameMultiple * frame.width) return false;
  if (maxY - minY > maxFrameMultiple * frame.height) return false;
  const double left = std::max(0.0, minX), right = std::min(double(frame.width), maxX);
  const double top = std::max(0.0, minY), bottom = std::min(double(frame.height), maxY);
  // For x from -10 to 0.5 the visible part is 0 to 0.5, too narrow; a box wholly outside gives a
  // negative difference.
  return right - left >= 1.0 && bottom - top >= 1.0;
}
