// Region lines: every line of the input read as the exchange reads region.txt
// and as the scoring reads result and ground-truth lines. An accepted region
// goes on as the driver and the scoring take it: named, checked for
// trackability, made axis-aligned and overlapped with another region.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "base/bbox.h"
#include "base/region_limits.h"
#include "base/region_line.h"
#include "base/region_numbers.h"
#include "base/vot.h"

namespace {

bool finite(const VOTPolygon& p) {
  for (float v : {p.x1, p.y1, p.x2, p.y2, p.x3, p.y3, p.x4, p.y4})
    if (!std::isfinite(v)) return false;
  return true;
}

void checkLine(const std::string& line) {
  std::vector<float> numbers;
  const bool read = readRegionNumbers(line, numbers);
  for (float v : numbers)
    if (!std::isfinite(v)) std::abort();
  // Decimal numbers and their separators only: no hexadecimal, no "inf", no
  // letters taken for separators.
  if (read && line.find_first_not_of("0123456789+-.eE, \t\r\v\f") != std::string::npos)
    std::abort();

  VOTPolygon region;
  if (parseRegionLine(line, region)) {
    if (!read || (numbers.size() != 4 && numbers.size() != 8) || !finite(region)) std::abort();
    BBox box = votpolygon2bbox(region);
    regionTrackable(box, cv::Size(640, 480));
    box.convertToAxisAlignBBox(true);
  }
  VOTPolygon result;
  if (readRegionLine(line, result) != (read && numbers.size() == 8)) std::abort();
  BBox scored = votpolygon2bbox(result);
  BBox truth{{10, 10}, {60, 12}, {8, 50}, {58, 52}};
  scored.overlapGeneral(truth);
  truth.overlapGeneral(scored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream file(std::string(reinterpret_cast<const char*>(data), size));
  for (std::string line; std::getline(file, line);) checkLine(line);
  return 0;
}
