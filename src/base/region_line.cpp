#include "base/region_line.h"

#include <iostream>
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

int openRegionFiles(int argc, char** argv, const std::string& name, std::ifstream& truth,
                    std::ifstream& output) {
  if (argc != 3) {
    std::cerr << "usage: " << name << " GROUNDTRUTH OUTPUT" << std::endl;
    return 2;
  }
  truth.open(argv[1]);
  output.open(argv[2]);
  if (!truth || !output) {
    std::cerr << "Cannot read " << (truth ? argv[2] : argv[1]) << std::endl;
    return 1;
  }
  return 0;
}
