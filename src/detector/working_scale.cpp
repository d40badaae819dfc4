/*
 * Derives a scale per axis, working size over frame size, and uses it to resize images and map
 * boxes both ways. The constructors and the reduced factory fix the scales once; the conversions
 * only read them. While scales_ is false, boxes pass through untouched.
 */
#include "detector/working_scale.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "base/frame_reduction.h"

namespace {

// Pixel i covers [i - 0.5, i + 0.5): its centre maps onto the centre of the
// pixel that covers it at the other resolution.
cv::Point2f scaled(const cv::Point2f& p, double sx, double sy) {
  // The half-pixel shifts align centres: at scale 0.5, pixels 0 and 1 map to -0.25 and 0.25, both
  // inside working pixel 0.
  return {float((p.x + 0.5) * sx - 0.5), float((p.y + 0.5) * sy - 0.5)};
}

BBox scaledBox(const BBox& box, double sx, double sy) {
  BBox result;
  result.tl = scaled(box.tl, sx, sy);
  result.tr = scaled(box.tr, sx, sy);
  result.bl = scaled(box.bl, sx, sy);
  result.br = scaled(box.br, sx, sy);
  return result;
}

}  // namespace

WorkingScale::WorkingScale(cv::Size frame, int longerSide) : working_(frame) {
  const int longer = std::max(frame.width, frame.height);
  if (longerSide <= 0 || longer <= longerSide) return;
  const double factor = double(longerSide) / longer;
  *this = WorkingScale(frame, cv::Size(std::max(1, int(std::lround(frame.width * factor))),
                                       std::max(1, int(std::lround(frame.height * factor)))));
}

WorkingScale::WorkingScale(cv::Size frame, cv::Size image) : working_(image) {
  if (image == frame) return;
  // Rounded sizes make the axes differ: 1000 x 333 bounded to 500 becomes 500 x 167, giving 0.5
  // and about 0.5015.
  sx_ = double(image.width) / frame.width;
  sy_ = double(image.height) / frame.height;
  scales_ = true;
}

WorkingScale WorkingScale::reduced(cv::Size frame, int reduction) {
  WorkingScale scale(frame, reducedSize(frame, reduction));
  // Pixel i of the reduced frame averages pixels i * reduction to
  // (i + 1) * reduction - 1, whatever the rounding of the size.
  if (scale.scales_) scale.sx_ = scale.sy_ = 1.0 / reduction;
  return scale;
}

cv::Mat WorkingScale::toWorking(const cv::Mat& frame) const {
  // The returned Mat shares the frame's pixels here, so writing into it changes the frame.
  if (frame.empty() || working_.empty() || frame.size() == working_) return frame;
  cv::Mat small;
  cv::resize(frame, small, working_, 0, 0, cv::INTER_AREA);
  return small;
}

cv::Mat WorkingScale::toWorking(const cv::Mat& frame, const cv::Rect& window) const {
  if (!scales_ || frame.empty()) return frame(window).clone();
  // Rounding outwards covers partly touched pixels: at scale 0.4, working columns 3 to 5 read
  // frame columns 7 to 13, end exclusive. The min below keeps the end inside the frame.
  const int x0 = int(std::floor(window.x / sx_)), y0 = int(std::floor(window.y / sy_));
  const int x1 = std::min(frame.cols, int(std::ceil(window.br().x / sx_)));
  const int y1 = std::min(frame.rows, int(std::ceil(window.br().y / sy_)));
  cv::Mat small;
  cv::resize(frame(cv::Rect(x0, y0, x1 - x0, y1 - y0)), small, window.size(), 0, 0, cv::INTER_AREA);
  return small;
}

BBox WorkingScale::toWorking(const BBox& region) const {
  return scales_ ? scaledBox(region, sx_, sy_) : region;
}

BBox WorkingScale::toFrame(const BBox& region) const {
  if (!scales_ || region.isNull()) return region;
  return scaledBox(region, 1 / sx_, 1 / sy_);
}
