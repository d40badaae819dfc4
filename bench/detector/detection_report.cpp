// detection-report GROUNDTRUTH OUTPUT
// For an output of `component-tracker detector`: the number of frames after
// the first, the share of them with an accepted detection (a non-null
// region), and the share of accepted detections that overlap the ground truth
// by more than 0.5.
#include <fstream>
#include <iostream>
#include <string>

#include "base/bbox.h"
#include "base/region_line.h"
#include "base/vot.h"

namespace {

constexpr double kAgreement = 0.5;

}  // namespace

int main(int argc, char** argv) {
  std::ifstream truth, output;
  if (int status = openRegionFiles(argc, argv, "detection-report", truth, output)) return status;
  std::string gtLine, outLine;
  // The first line of an output is the initial region, not a detection.
  std::getline(truth, gtLine);
  std::getline(output, outLine);
  int frames = 0, accepted = 0, correct = 0;
  while (std::getline(truth, gtLine)) {
    VOTPolygon gt, out;
    if (!readRegionLine(gtLine, gt)) continue;
    ++frames;
    if (!std::getline(output, outLine) || !readRegionLine(outLine, out)) continue;
    BBox truthBox = votpolygon2bbox(gt), found = votpolygon2bbox(out);
    if (found.isNull()) continue;
    ++accepted;
    if (found.overlapGeneral(truthBox) > kAgreement) ++correct;
  }
  std::cout << "frames " << frames << "\naccepted " << accepted << " ("
            << (frames ? 100.0 * accepted / frames : 0.0) << "%)\ncorrect " << correct << " ("
            << (accepted ? 100.0 * correct / accepted : 0.0) << "% of accepted)\n";
  return 0;
}
