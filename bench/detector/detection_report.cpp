// detection-report GROUNDTRUTH OUTPUT
// For an output of `component-tracker detector`: the number of frames after
// the first, the share of them with an accepted detection (a non-null
// region), and the share of accepted detections that overlap the ground truth
// by more than 0.5.
#include <iostream>
#include <optional>

#include "base/bbox.h"
#include "base/region_line.h"
#include "base/vot.h"

namespace {

constexpr double kAgreement = 0.5;

}  // namespace

int main(int argc, char** argv) {
  RegionFilePair files;
  if (int status = files.open(argc, argv, "detection-report")) return status;
  // The first line of an output is the initial region, not a detection.
  std::optional<VOTPolygon> truth, result;
  files.next(truth, result);
  int frames = 0, accepted = 0, correct = 0;
  while (files.next(truth, result)) {
    if (!truth) continue;
    ++frames;
    if (!result) continue;
    BBox truthBox = votpolygon2bbox(*truth), found = votpolygon2bbox(*result);
    if (found.isNull()) continue;
    ++accepted;
    if (found.overlapGeneral(truthBox) > kAgreement) ++correct;
  }
  std::cout << "frames " << frames << "\naccepted " << accepted << " ("
            << (frames ? 100.0 * accepted / frames : 0.0) << "%)\ncorrect " << correct << " ("
            << (accepted ? 100.0 * correct / accepted : 0.0) << "% of accepted)\n";
  return 0;
}
