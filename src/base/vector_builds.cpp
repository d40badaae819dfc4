#include "base/vector_builds.h"

bool avx2Usable() {
#if defined(__x86_64__)
  static const bool usable = __builtin_cpu_supports("avx2");
  return usable;
#else
  return false;
#endif
}
