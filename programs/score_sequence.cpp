// score-sequence GROUNDTRUTH OUTPUT
// Prints the number of frames scored and the mean overlap of the two region
// files, line by line: a frame whose ground truth holds no region (the object
// away) is not scored, and a frame missing from OUTPUT scores 0. Exit status
// 1, with a line, when there is nothing to score.
#include <iostream>
#include <optional>

#include "base/bbox.h"
#include "base/region_line.h"
#include "base/vot.h"
#include "cli/usage.h"

int main(int argc, char** argv) {
  if (helpAsked(argc, argv)) return printUsage(RegionFilePair::usage("score-sequence"), true);
  RegionFilePair files;
  if (int status = files.open(argc, argv, "score-sequence")) return status;
  int frames = 0;
  double sum = 0;
  for (std::optional<VOTPolygon> truth, result; files.next(truth, result);) {
    if (!truth) continue;
    ++frames;
    if (!result) continue;
    BBox a = votpolygon2bbox(*truth), b = votpolygon2bbox(*result);
    const double overlap = a.overlapGeneral(b);
    if (overlap == overlap) sum += overlap;
  }
  if (frames == 0) {
    std::cerr << "score-sequence: " << files.truthFile()
              << " holds no region of four or eight numbers; nothing is scored" << std::endl;
    return 1;
  }
  std::cout << "frames " << frames << "\nmean_overlap " << sum / frames << "\n";
  return 0;
}
