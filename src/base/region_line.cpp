#include "base/region_line.h"

#include <iostream>
#include <vector>

#include "base/region_numbers.h"

bool readRegionLine(const std::string& line, VOTPolygon& polygon) {
  std::vector<float> v;
  if (!readRegionNumbers(line, v) || v.size() != 8) return false;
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
