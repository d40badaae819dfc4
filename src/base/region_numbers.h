#pragma once

#include <string>
#include <vector>

// The numbers of one region line, in order. Benchmarks write them separated by
// commas, others by blanks or tabs; so two numbers are separated by a comma,
// by blanks, or by both, and a comma may end the line. Every number is
// decimal: a sign, digits, a fraction and an exponent as in 1.5e+06. False
// for a line that holds anything else (hexadecimal, "inf", a number with
// letters after it, another separator), an empty line or a number beyond the
// float range.
bool readRegionNumbers(const std::string& line, std::vector<float>& numbers);
