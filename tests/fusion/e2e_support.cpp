#include "e2e_support.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "bbox.h"
#include "vot.h"

namespace {

VOTPolygon parsePolygon(const std::string& line) {
  std::istringstream in(line);
  float v[8] = {};
  char comma;
  for (int k = 0; k < 8; ++k) {
    in >> v[k];
    if (k < 7) in >> comma;
  }
  return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
}

}  // namespace

void prepareSequence(const ExchangeFolder& dir, const std::string& sequence, int frames) {
  std::ifstream truth(sequence + "/groundtruth.txt");
  std::string first;
  std::getline(truth, first);
  dir.write("region.txt", first + "\n");
  std::ostringstream list;
  for (int i = 1; i <= frames; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "/color/%08d.jpg", i);
    list << sequence << name << "\n";
  }
  dir.write("images.txt", list.str());
}

double meanOverlap(const std::string& groundTruth, const std::vector<std::string>& output) {
  std::ifstream truth(groundTruth);
  std::string line;
  double sum = 0;
  size_t n = 0;
  for (; n < output.size() && std::getline(truth, line); ++n) {
    VOTPolygon a = parsePolygon(line), b = parsePolygon(output[n]);
    BBox ga = votpolygon2bbox(a), gb = votpolygon2bbox(b);
    double ov = ga.overlapGeneral(gb);
    if (ov == ov) sum += ov;
  }
  return n ? sum / n : 0;
}
