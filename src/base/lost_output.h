#pragma once

#include <string>

// An output that the run was asked for and could not write (the trace on a
// full disk) is lost data: the program's driver stops the run on it, says so
// in its own line and exits with lostOutputStatus. Writers deep inside a run
// record the loss here; while no driver watches (a tracker of the library in
// someone's program), the loss is reported on standard error at once instead.
constexpr int lostOutputStatus = 1;

// Records that `what` ("the trace t.json") could not be written, and why.
void recordLostOutput(const std::string& what, const std::string& why);

// While one lives, losses are kept for its driver, which asks for them. A
// program makes it before its trackers, whose outputs open with them.
class LostOutputWatch {
 public:
  LostOutputWatch();
  ~LostOutputWatch();
  LostOutputWatch(const LostOutputWatch&) = delete;
  LostOutputWatch& operator=(const LostOutputWatch&) = delete;

  // The first loss, "cannot write the trace t.json: No space left on
  // device"; empty while there is none.
  std::string loss() const;
};
