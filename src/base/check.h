#pragma once

// Internal consistency checks. They stay active in release builds: a broken
// invariant must stop the program rather than let it go on with corrupted
// state. The message names the source as `source`, the way the standard
// assertion names its file; a check may fix its line too, so that its message
// stays the same however the file around it is laid out.
[[noreturn]] void checkFailed(const char* expression, const char* source, int line,
                              const char* function);

#define TRACKER_CHECK_AT(expression, source, line)                             \
  ((expression) ? static_cast<void>(0)                                         \
                : checkFailed(#expression, source, line, __PRETTY_FUNCTION__))

#define TRACKER_CHECK(expression, source) TRACKER_CHECK_AT(expression, source, __LINE__)
