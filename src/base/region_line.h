#pragma once

#include <fstream>
#include <string>

#include "base/vot.h"

// Reads one line of a ground-truth or result file: eight numbers, separated as
// readRegionNumbers reads them. False, with `polygon` untouched, otherwise.
bool readRegionLine(const std::string& line, VOTPolygon& polygon);

// Opens the GROUNDTRUTH and OUTPUT files that `argv` names for the tool
// `name`. 0 when both are open; otherwise the exit status, after one line on
// standard error.
int openRegionFiles(int argc, char** argv, const std::string& name, std::ifstream& truth,
                    std::ifstream& output);
