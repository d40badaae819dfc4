/*
 * Prepares the input files for end-to-end runs and scores their result lines. A synthetic sequence
 * is first written to disk, then its first ground-truth line and its list of image paths are put
 * into the exchange folder. After a run, result lines are paired with ground-truth lines by
 * position and turned into overlaps, with NaN marking frames that have no known region. The mean
 * leaves those frames out.
 */
#include "e2e_support.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/bbox.h"
#include "base/region_line.h"
#include "synthetic/synthetic_sequence.h"
#include "base/vot.h"

// Reads the ground truth from disk, so the sequence must have been written before. If the file
// cannot be read, region.txt receives just an empty line.
void prepareSequence(const ExchangeFolder& dir, const std::string& sequence, int frames) {
  std::ifstream truth(sequence + "/groundtruth.txt");
  std::string first;
  std::getline(truth, first);
  dir.write("region.txt", first + "\n");
  std::ostringstream list;
  for (int i = 1; i <= frames; ++i) {
    char name[32];
    // Image names count from 1 and are padded to eight digits: the first is /color/00000001.jpg.
    std::snprintf(name, sizeof(name), "/color/%08d.jpg", i);
    list << sequence << name << "\n";
  }
  dir.write("images.txt", list.str());
}

std::string prepareSyntheticSequence(const ExchangeFolder& dir, int frames, int occlusionStart,
                                     int occlusionLength) {
  SyntheticSpec spec;
  spec.frames = frames;
  spec.occlusionStart = occlusionStart;
  spec.occlusionLength = occlusionLength;
  return prepareSyntheticSequence(dir, spec);
}

std::string prepareSyntheticSequence(const ExchangeFolder& dir, const SyntheticSpec& spec) {
  const std::string sequence = dir.file("sequence");
  // Stops before any exchange file is written, so the empty result also means there is no
  // region.txt or images.txt from this call.
  if (!SyntheticSequence(spec).write(sequence)) return "";
  prepareSequence(dir, sequence, spec.frames);
  return sequence;
}

std::vector<double> frameOverlaps(const std::string& groundTruth, const std::vector<std::string>& output) {
  std::ifstream truth(groundTruth);
  std::vector<double> overlaps;
  std::string line;
  // Stops at the shorter of the two inputs. Line n of the output belongs to line n of the ground
  // truth.
  for (size_t n = 0; n < output.size() && std::getline(truth, line); ++n) {
    VOTPolygon a, b;  // a line that does not read stays the null region
    if (!readRegionLine(line, a)) {
      // Adding an entry, not skipping the line, keeps the index equal to the frame's position.
      overlaps.push_back(std::nan(""));
      continue;
    }
    readRegionLine(output[n], b);
    BBox ga = votpolygon2bbox(a), gb = votpolygon2bbox(b);
    const double ov = ga.overlapGeneral(gb);
    overlaps.push_back(ov == ov ? ov : 0.0);  // an undefined overlap finds nothing
  }
  return overlaps;
}

double meanOverlap(const std::string& groundTruth, const std::vector<std::string>& output) {
  double sum = 0;
  size_t n = 0;
  // The test ov == ov is false for NaN alone. Overlaps of 0.5, NaN and 0.7 give 1.2 / 2 = 0.6;
  // with no known frame the mean is 0.
  for (double ov : frameOverlaps(groundTruth, output))
    if (ov == ov) {
      sum += ov;
      ++n;
    }
  return n ? sum / n : 0;
}
