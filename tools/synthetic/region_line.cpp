/*
 * Stream extraction skips spaces, takes any other character as a separator and ignores text after
 * the eighth number.
 */
#include "region_line.h"

#include <sstream>

bool readRegionLine(const std::string& line, VOTPolygon& polygon) {
  std::istringstream in(line);
  float v[8];
  char separator;
  for (int k = 0; k < 8; ++k)
    if (!(in >> v[k]) || (k < 7 && !(in >> separator))) return false;
  polygon = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
  return true;
}
