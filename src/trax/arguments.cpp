#include "trax/arguments.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace trax {

namespace {

// Comma-separated finite decimal numbers and nothing else (no hexadecimal, no
// blanks), so that the exchange's own region reader sees the same numbers.
bool readNumbers(const std::string& text, std::vector<float>& numbers) {
  size_t start = 0;
  while (true) {
    const size_t end = std::min(text.find(',', start), text.size());
    const std::string field = text.substr(start, end - start);
    if (field.empty() || field.find_first_not_of("0123456789+-.eE") != std::string::npos)
      return false;
    char* used = nullptr;
    errno = 0;
    const float value = std::strtof(field.c_str(), &used);
    if (*used != '\0' || errno == ERANGE || !std::isfinite(value)) return false;
    numbers.push_back(value);
    if (end == text.size()) return true;
    start = end + 1;
  }
}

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
  std::vector<float> numbers;
  const bool read = readNumbers(text, numbers);
  const size_t n = numbers.size();
  if (!read || !(n == 4 || (n >= 6 && n % 2 == 0))) {
    error = "region \"" + text + "\" is neither a rectangle x,y,w,h nor a polygon of at least"
            " three points";
    return std::nullopt;
  }
  if (n == 4 || n == 8) {
    VOTPolygon polygon;
    parseRegionLine(text, polygon);
    return polygon;
  }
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
