#pragma once

#include <string>
#include <vector>

// The numbers of one region line, in order. Benchmarks write them separated by
// commas, others by blanks or tabs; so two numbers are separated by one
// separator character (any that cannot start a number), by blanks alone, or by
// both, and a comma may end the line. False for a line that holds
// anything else, an empty line or a number out of the float range.
bool readRegionNumbers(const std::string& line, std::vector<float>& numbers);
