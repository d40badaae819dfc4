/*
 * Builds four-corner regions and reduces them to upright boxes; fromBox goes through fromCorners,
 * so both assign the named corners by way of votpolygon2bbox.
 */
#include <algorithm>

#include <fusiontracker/tracker.h>

#include "api/region_conversion.h"
#include "base/vot.h"

namespace fusiontracker {

// The same corners as the exchange derives from a region line x,y,w,h.
Region Region::fromBox(const cv::Rect2f& box) {
  const float x = box.x, y = box.y, w = box.width, h = box.height;
  return fromCorners({cv::Point2f(x, y + h), cv::Point2f(x, y), cv::Point2f(x + w, y),
                      cv::Point2f(x + w, y + h)});
}

Region Region::fromCorners(const std::array<cv::Point2f, 4>& p) {
  VOTPolygon polygon{p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y};
  return toRegion(votpolygon2bbox(polygon));
}

// Image y grows downwards, so top is the smallest y. Corners (10,20), (30,10), (40,30) and (20,40)
// give x 10, y 10, width 30 and height 30.
cv::Rect2f Region::boundingBox() const {
  float left = corners[0].x, right = left, top = corners[0].y, bottom = top;
  for (const cv::Point2f& p : corners) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  return {left, top, right - left, bottom - top};
}

}  // namespace fusiontracker
