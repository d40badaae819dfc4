#include "cli/usage.h"

#include <cstring>
#include <iostream>

bool helpAsked(int argc, char** argv) {
  return argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
}

int printUsage(const std::string& usage, bool help) {
  (help ? std::cout : std::cerr) << usage << std::flush;
  return help ? 0 : 2;
}
