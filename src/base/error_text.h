#pragma once

#include <exception>
#include <string>

// An exception as one line of a message: OpenCV's own text runs over several
// lines ("OpenCV(4.6.0) /path/file.cpp:147: error: (-215:Assertion failed)
// ptr in function 'get'" and an empty one), of which its error and function
// are kept; any other is its first line.
std::string errorText(const std::exception& error);
