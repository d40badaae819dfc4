#pragma once

// Internal consistency checks. They stay active in release builds: a broken
// invariant must stop the program rather than let it go on with corrupted
// state. The message names the source as `source`, the way the standard
// assertion names its file.
[[noreturn]] void checkFailed(const char* expression, const char* source, int line,
                              const char* function);

#define TRACKER_CHECK(expression, source)                                      \
  ((expression) ? static_cast<void>(0)                                         \
                : checkFailed(#expression, source, __LINE__, __PRETTY_FUNCTION__))
