#pragma once

#include <string>
#include <vector>

// The whole of a file, byte for byte; empty when it cannot be read.
std::string readFile(const std::string& path);

// The lines of a text, without their line ends.
std::vector<std::string> splitLines(const std::string& text);
