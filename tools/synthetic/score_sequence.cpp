// score-sequence GROUNDTRUTH OUTPUT
// Prints the number of frames scored and the mean overlap of the two region
// files, frame by frame; a frame missing from OUTPUT scores 0.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bbox.h"
#include "vot.h"

namespace {

bool readPolygon(const std::string& line, VOTPolygon& p) {
  std::istringstream in(line);
  float v[8];
  char comma;
  for (int k = 0; k < 8; ++k)
    if (!(in >> v[k]) || (k < 7 && !(in >> comma))) return false;
  p = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: score-sequence GROUNDTRUTH OUTPUT" << std::endl;
    return 2;
  }
  std::ifstream truth(argv[1]), output(argv[2]);
  if (!truth || !output) {
    std::cerr << "Cannot read " << (truth ? argv[2] : argv[1]) << std::endl;
    return 1;
  }
  std::string gtLine, outLine;
  int frames = 0;
  double sum = 0;
  while (std::getline(truth, gtLine)) {
    VOTPolygon gt, out;
    if (!readPolygon(gtLine, gt)) continue;
    ++frames;
    if (std::getline(output, outLine) && readPolygon(outLine, out)) {
      BBox a = votpolygon2bbox(gt), b = votpolygon2bbox(out);
      double ov = a.overlapGeneral(b);
      if (ov == ov) sum += ov;
    }
  }
  std::cout << "frames " << frames << "\nmean_overlap " << (frames ? sum / frames : 0.0) << "\n";
  return 0;
}
