#pragma once

#include <string>

#include "vot.h"

// Reads one line of a ground-truth or result file: eight numbers, each pair
// separated by one character. False, with `polygon` untouched, otherwise.
bool readRegionLine(const std::string& line, VOTPolygon& polygon);
