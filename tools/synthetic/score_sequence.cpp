// score-sequence GROUNDTRUTH OUTPUT
// Prints the number of frames scored and the mean overlap of the two region
// files, frame by frame; a frame missing from OUTPUT scores 0.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bbox.h"
#include "region_line.h"
#include "vot.h"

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
    if (!readRegionLine(gtLine, gt)) continue;
    ++frames;
    if (std::getline(output, outLine) && readRegionLine(outLine, out)) {
      BBox a = votpolygon2bbox(gt), b = votpolygon2bbox(out);
      double ov = a.overlapGeneral(b);
      if (ov == ov) sum += ov;
    }
  }
  std::cout << "frames " << frames << "\nmean_overlap " << (frames ? sum / frames : 0.0) << "\n";
  return 0;
}
