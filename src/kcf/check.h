#pragma once

// Internal consistency checks of the correlation filter. They stay active in
// release builds: a broken invariant must stop the program, not corrupt the
// tracker's state.
[[noreturn]] void kcfAssertionFailed(const char* expression, const char* source, int line,
                                     const char* function);

#define KCF_CHECK(expression, source)                                               \
  ((expression) ? static_cast<void>(0)                                               \
                : kcfAssertionFailed(#expression, source, __LINE__, __PRETTY_FUNCTION__))
