/*
 * Recognises a request for help, and builds and prints usage texts.
 */
#include "cli/usage.h"

#include <cstring>
#include <iostream>

bool helpAsked(int argc, char** argv) {
  // Next to other arguments, `--help` does not count as asking.
  return argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
}

// An empty `names` leaves the line ending at the colon.
std::string nameChoiceUsage(const std::string& program, const std::vector<std::string>& names) {
  std::string usage = "usage: " + program + " NAME, with NAME one of:";
  for (const std::string& name : names) usage += " " + name;
  return usage + "\n";
}

int printUsage(const std::string& usage, bool help) {
  (help ? std::cout : std::cerr) << usage << std::flush;
  return help ? 0 : 2;
}
