#pragma once

#include <chrono>

#include <fusiontracker/export.h>

// One per process: the shared library holds it and exports it, under its
// namespace, to the programs built on the library, which share it.
//
// Where the time of a run goes. With TRACKER_PROFILE=1 in the environment,
// every stage sums the wall time of its timed scopes, on whatever thread they
// run, and the table goes to standard error when the program ends. Without it
// a timed scope costs one test of a flag. Nothing here touches the results.
namespace fusiontracker::detail {

enum class Stage {
  decode,
  init,
  hessianSift,
  orb,
  freak,
  matching,
  verification,
  flock,
  filter,
  colour,
  observations,
  model,
  corrections,
  output,
  count
};

namespace stage_profile {

FUSIONTRACKER_EXPORT bool enabled();
FUSIONTRACKER_EXPORT void add(Stage stage, std::chrono::steady_clock::duration elapsed);
// One more frame for the per-frame column.
FUSIONTRACKER_EXPORT void countFrame();
// The table: every stage's total and per-frame milliseconds and its scopes.
FUSIONTRACKER_EXPORT void print();

}  // namespace stage_profile

// Times its own lifetime as part of `stage`.
class StageTimer {
 public:
  explicit StageTimer(Stage stage)
      : stage_(stage), running_(stage_profile::enabled()) {
    if (running_) start_ = std::chrono::steady_clock::now();
  }
  ~StageTimer() { stop(); }
  // Ends the scope early; later calls do nothing.
  void stop() {
    if (running_) stage_profile::add(stage_, std::chrono::steady_clock::now() - start_);
    running_ = false;
  }
  StageTimer(const StageTimer&) = delete;
  StageTimer& operator=(const StageTimer&) = delete;

 private:
  Stage stage_;
  bool running_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace fusiontracker::detail

using fusiontracker::detail::Stage;
using fusiontracker::detail::StageTimer;
namespace stage_profile = fusiontracker::detail::stage_profile;
