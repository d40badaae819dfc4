#pragma once

#include <iostream>
#include <sstream>
#include <string>

// Collects what the model writes to standard output while it is alive.
class LogCapture {
 public:
  LogCapture() : saved(std::cout.rdbuf(text.rdbuf())) {}
  ~LogCapture() { std::cout.rdbuf(saved); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The text written since the last call.
  std::string take() {
    std::string written = text.str();
    text.str("");
    return written;
  }

 private:
  std::ostringstream text;
  std::streambuf* saved;
};
