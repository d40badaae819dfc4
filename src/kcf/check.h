#pragma once

// Internal consistency checks of the correlation filter. They stay active in
// release builds: a broken invariant must stop the program, not corrupt the
// tracker's state. Each check names a fixed source and line, so that its
// message stays the same however the file around it is laid out.
[[noreturn]] void kcfAssertionFailed(const char* expression, const char* source, int line,
                                     const char* function);

#define KCF_CHECK(expression, source, line)                                         \
  ((expression) ? static_cast<void>(0)                                               \
                : kcfAssertionFailed(#expression, source, line, __PRETTY_FUNCTION__))
