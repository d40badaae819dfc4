#pragma once

#include <iostream>
#include <streambuf>

// Keeps the components' log lines out of a benchmark's report while it lives.
// The lines are still formatted, as in a real run, and then dropped.
class SilencedOutput {
 public:
  SilencedOutput() : saved(std::cout.rdbuf(&sink)) {}
  ~SilencedOutput() { std::cout.rdbuf(saved); }
  SilencedOutput(const SilencedOutput&) = delete;
  SilencedOutput& operator=(const SilencedOutput&) = delete;

 private:
  class NullBuffer : public std::streambuf {
   protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
  };

  NullBuffer sink;
  std::streambuf* saved;
};
