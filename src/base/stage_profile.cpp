/*
 * Sums time and scopes per stage in atomic counters and prints them as a table at exit. The first
 * call of enabled() reads the environment and, if profiling is on, registers print(); later calls
 * reuse the answer. StageTimer asks enabled() before it calls add(), which does not test the
 * switch itself.
 */
#include "base/stage_profile.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fusiontracker::detail::stage_profile {
namespace {

// Holds only while count stays the last enumerator.
constexpr int kStages = int(Stage::count);

// Same order as the Stage enumerators, since print() uses one index for names and counters; a name
// missing at the end would leave a null pointer to print.
const char* const kNames[kStages] = {
    "decode",       "init",  "hessian+sift", "orb",         "freak",
    "matching",     "verification", "flock", "filter",      "colour",
    "observations", "model", "corrections",  "output"};

struct Totals {
  std::array<std::atomic<long long>, kStages> nanoseconds{};
  std::array<std::atomic<long long>, kStages> scopes{};
  std::atomic<long long> frames{0};
};

Totals& totals() {
  static Totals table;
  return table;
}

bool readSwitch() {
  const char* value = std::getenv("TRACKER_PROFILE");
  // Only the exact text 1 turns profiling on.
  if (!value || std::strcmp(value, "1") != 0) return false;
  totals();  // built before the exit handler is registered, so it outlives it
  std::atexit(print);
  return true;
}

}  // namespace

bool enabled() {
  static const bool on = readSwitch();
  return on;
}

void add(Stage stage, std::chrono::steady_clock::duration elapsed) {
  const int i = int(stage);
  // Relaxed order is enough: each counter is a sum of its own and guards no other data. Scopes
  // that overlap on several threads each add their full time, so a total can exceed the time that
  // passed.
  totals().nanoseconds[i].fetch_add(
      std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count(),
      std::memory_order_relaxed);
  totals().scopes[i].fetch_add(1, std::memory_order_relaxed);
}

void countFrame() {
  if (enabled()) totals().frames.fetch_add(1, std::memory_order_relaxed);
}

void print() {
  Totals& t = totals();
  const long long frames = t.frames.load();
  std::fprintf(stderr, "stage profile: %lld frames tracked after the first\n", frames);
  std::fprintf(stderr, "%-14s %12s %14s %10s\n", "stage", "total ms", "ms per frame", "scopes");
  for (int i = 0; i < kStages; ++i) {
    // 2,500,000 ns become 2.5 ms, which over 10 frames is 0.25 ms per frame.
    const double ms = double(t.nanoseconds[i].load()) / 1e6;
    std::fprintf(stderr, "%-14s %12.1f %14.2f %10lld\n", kNames[i], ms,
                 frames > 0 ? ms / double(frames) : 0.0, t.scopes[i].load());
  }
}

}  // namespace fusiontracker::detail::stage_profile
