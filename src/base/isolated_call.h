#pragma once

#include <chrono>
#include <functional>
#include <string>

// What a call made in a child process came to.
struct IsolatedCall {
  enum class End { finished, failed, overran };
  End end = End::failed;
  std::string output;  // what the call returned, when it finished
};

// Runs `work` in a forked child process and hands back the string it returns.
// For code that may crash or never return on bad input (a third-party parser):
// a crash, an exception or a non-zero exit is `failed`, and a child still
// running after `limit` is killed and `overran`. The child ends with _exit, so
// the buffered output and the exit handlers of this process run only here; it
// has the default dispositions of the fatal signals, so a crash in it is not
// taken for this process's own by a crash handler installed here.
IsolatedCall callIsolated(const std::function<std::string()>& work,
                          std::chrono::milliseconds limit);
