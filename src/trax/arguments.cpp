/*
 * Turns the text of message arguments into a region or a file path. Both parsers report bad text
 * through an empty optional and a reason in the caller's string, which success leaves untouched.
 * Regions always come out as four corners.
 */
#include "trax/arguments.h"

#include <algorithm>
#include <vector>

#include "base/region_numbers.h"

namespace trax {

namespace {

// Needs x,y pairs, at least one. The points 0,0 4,0 2,3 give 0,0,4,0,4,3,0,3.
VOTPolygon boundingRectangle(const std::vector<float>& n) {
  float minX = n[0], maxX = n[0], minY = n[1], maxY = n[1];
  for (size_t k = 2; k < n.size(); k += 2) {
    minX = std::min(minX, n[k]);
    maxX = std::max(maxX, n[k]);
    minY = std::min(minY, n[k + 1]);
    maxY = std::max(maxY, n[k + 1]);
  }
  return {minX, minY, maxX, minY, maxX, maxY, minX, maxY};
}

}  // namespace

std::optional<VOTPolygon> parseRegion(const std::string& text, std::string& error) {
  // The exchange's own reader, so that both see the same numbers.
  std::vector<float> numbers;
  const bool read = readRegionNumbers(text, numbers);
  const size_t n = numbers.size();
  VOTPolygon polygon;
  // Four or eight numbers are left to the line parser; other counts must be even and at least 6.
  const bool region =
      n == 4 || n == 8 ? parseRegionLine(text, polygon) : read && n >= 6 && n % 2 == 0;
  if (!region) {
    error = "region \"" + text + "\" is neither a rectangle x,y,w,h nor a polygon of at least"
            " three points";
    return std::nullopt;
  }
  if (n == 4 || n == 8) return polygon;
  return boundingRectangle(numbers);
}

std::optional<std::string> parseImagePath(const std::string& text, std::string& error) {
  const std::string scheme = "file://";
  if (text.compare(0, scheme.size(), scheme) != 0 || text.size() <= scheme.size() ||
      text[scheme.size()] != '/') {
    error = "image \"" + text + "\" is not file:// and an absolute path";
    return std::nullopt;
  }
  return text.substr(scheme.size());
}

}  // namespace trax
