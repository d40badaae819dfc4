/*
 * Asks the processor about each instruction set on the first call and keeps the answer for later
 * calls.
 */
#include "base/vector_builds.h"

bool avx2Usable() {
#if defined(__x86_64__)
  static const bool usable = __builtin_cpu_supports("avx2");
  return usable;
#else
  return false;
#endif
}

bool popcntUsable() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool usable = (__builtin_cpu_init(), __builtin_cpu_supports("popcnt"));
  return usable;
#else
  return false;
#endif
}
