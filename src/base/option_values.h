#pragma once

#include <string>

// Values of the programs' command-line options, read strictly: the whole text
// is one decimal integer within [lowest, highest], so that "1e3", "12abc" or a
// number too large for its place is bad usage rather than something else.
bool readInteger(const std::string& text, long lowest, long highest, long& value);

// The same into an int, for the common case.
bool readInteger(const std::string& text, int lowest, int highest, int& value);
