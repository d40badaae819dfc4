#pragma once

#include <fstream>
#include <optional>
#include <string>

#include "base/vot.h"

// Reads one result line: eight numbers, separated as readRegionNumbers reads
// them. False, with `polygon` untouched, otherwise.
bool readRegionLine(const std::string& line, VOTPolygon& polygon);

// A ground truth and a result, line by line, as the scoring tools compare
// them: line N of the one with line N of the other.
class RegionFilePair {
 public:
  // Opens the GROUNDTRUTH and OUTPUT files that `argv` names for the tool
  // `name`. 0 when both can be read; otherwise the exit status, after one line
  // on standard error.
  int open(int argc, char** argv, const std::string& name);
  // The usage line of the tool `name`.
  static std::string usage(const std::string& name);

  // The next line of the ground truth and the result's line of the same
  // number, each read as region.txt is (four or eight numbers); nothing for a
  // line that holds no region (NaN where the object is away) and for a result
  // that has ended. False at the end of the ground truth.
  bool next(std::optional<VOTPolygon>& truth, std::optional<VOTPolygon>& result);

  const std::string& truthFile() const { return truthFile_; }

 private:
  std::ifstream truth_, result_;
  std::string truthFile_;
};
