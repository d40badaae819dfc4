// score-sequence GROUNDTRUTH OUTPUT
// Prints the number of frames scored and the mean overlap of the two region
// files, frame by frame; a frame missing from OUTPUT scores 0.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "base/bbox.h"
#include "base/region_line.h"
#include "base/vot.h"

int main(int argc, char** argv) {
  std::ifstream truth, output;
  if (int status = openRegionFiles(argc, argv, "score-sequence", truth, output)) return status;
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
