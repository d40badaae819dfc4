/*
 * Turns result lines into polygons and walks two region files in step. open() has to succeed
 * before next() is called; next() then takes one line from each file, and a line without a region
 * still uses up its turn, which keeps the line numbers matched.
 */
#include "base/region_line.h"

#include <iostream>
#include <vector>

#include "base/region_numbers.h"
#include "base/text_input.h"

bool readRegionLine(const std::string& line, VOTPolygon& polygon) {
  std::vector<float> v;
  // Stricter than parseRegionLine: a line of four numbers is refused here.
  if (!readRegionNumbers(line, v) || v.size() != 8) return false;
  polygon = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
  return true;
}

std::string RegionFilePair::usage(const std::string& name) {
  return "usage: " + name + " GROUNDTRUTH OUTPUT\n";
}

int RegionFilePair::open(int argc, char** argv, const std::string& name) {
  if (argc != 3) {
    std::cerr << usage(name) << std::flush;
    return 2;
  }
  truthFile_ = argv[1];
  // Stops at the first file that fails, so only one message appears even if neither can be read.
  for (auto [file, path] : {std::make_pair(&truth_, argv[1]), std::make_pair(&result_, argv[2])}) {
    std::string why;
    if (readableAsFile(path, why)) file->open(path);
    if (!file->is_open()) {
      std::cerr << name << ": cannot read " << path << (why.empty() ? "" : ": " + why) << std::endl;
      return 1;
    }
  }
  return 0;
}

namespace {

// The region of the next line, nothing when it holds none; false at the end.
bool nextRegion(std::ifstream& file, std::optional<VOTPolygon>& region) {
  std::string line;
  const LineRead read = readLine(file, line);
  if (read == LineRead::end || read == LineRead::failed) return false;
  VOTPolygon polygon;
  region.reset();
  // An overlong or unparsable line leaves the region empty but still returns true, because the
  // file goes on.
  if (read == LineRead::line && parseRegionLine(line, polygon)) region = polygon;
  return true;
}

}  // namespace

bool RegionFilePair::next(std::optional<VOTPolygon>& truth, std::optional<VOTPolygon>& result) {
  if (!nextRegion(truth_, truth)) return false;
  // At the end of its file nextRegion returns before it resets the region, so the value of the
  // previous call would otherwise survive.
  if (!nextRegion(result_, result)) result.reset();
  return true;
}
