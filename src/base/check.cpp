/*
 * Prints a failed check to standard error in the standard assertion's format, then aborts.
 */
#include "base/check.h"

#include <cstdio>
#include <cstdlib>

void checkFailed(const char* expression, const char* source, int line, const char* function) {
  std::fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", source, line, function, expression);
  std::fflush(stderr);
  std::abort();
}
