#pragma once

#include <string>

#include <fusiontracker/export.h>

// One per process: the shared library holds it and exports it, under its
// namespace, to the programs built on the library, which share it.
//
// An output that the run was asked for and could not write (the trace on a
// full disk) is lost data: the program's driver stops the run on it, says so
// in its own line and exits with lostOutputStatus. Writers deep inside a run
// record the loss here; while no driver watches (a tracker of the library in
// someone's program), the loss is reported on standard error at once instead.
namespace fusiontracker::detail {

constexpr int lostOutputStatus = 1;

// Records that `what` ("the trace t.json") could not be written, and why.
FUSIONTRACKER_EXPORT void recordLostOutput(const std::string& what, const std::string& why);

// While one lives, losses are kept for its driver, which asks for them. A
// program makes it before its trackers, whose outputs open with them.
class FUSIONTRACKER_EXPORT LostOutputWatch {
 public:
  LostOutputWatch();
  ~LostOutputWatch();
  LostOutputWatch(const LostOutputWatch&) = delete;
  LostOutputWatch& operator=(const LostOutputWatch&) = delete;

  // The first loss, "cannot write the trace t.json: No space left on
  // device"; empty while there is none.
  std::string loss() const;
};

}  // namespace fusiontracker::detail

using fusiontracker::detail::LostOutputWatch;
using fusiontracker::detail::lostOutputStatus;
using fusiontracker::detail::recordLostOutput;
