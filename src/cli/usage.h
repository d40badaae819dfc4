#pragma once

#include <string>
#include <vector>

// A program's usage goes to standard output when asked for, with `--help` or
// `-h` as the only argument, and the program then ends well (status 0); after
// a bad call it goes to standard error with status 2.
bool helpAsked(int argc, char** argv);

// Prints `usage` (whole lines) where `help` says as above; the exit status.
int printUsage(const std::string& usage, bool help);

// The usage line of a program whose one argument is a name of `names`:
// "usage: PROGRAM NAME, with NAME one of: a b c".
std::string nameChoiceUsage(const std::string& program, const std::vector<std::string>& names);
