/*
 * Turns SIGTERM and SIGINT into a number that the run polls through requested(). The number and
 * the saved handlers are shared by the whole file, so one StopOnSignals should live at a time.
 */
#include "base/stop_signals.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <iterator>

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT};

std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

struct sigaction previous[sizeof(kStopSignals) / sizeof(kStopSignals[0])];

// Does no more than store a number, as little else is allowed inside a signal handler.
extern "C" void askToStop(int signal) { stopSignal = signal; }

}  // namespace

StopOnSignals::StopOnSignals() {
  // Cleared before the handlers go in: a request from an earlier object is forgotten, and one that
  // arrives during the setup is kept.
  stopSignal = 0;
  struct sigaction action {};
  action.sa_handler = askToStop;
  sigemptyset(&action.sa_mask);
  // Once only, and without breaking off reads and writes under way.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  for (size_t k = 0; k < std::size(kStopSignals); ++k)
    sigaction(kStopSignals[k], &action, &previous[k]);
}

StopOnSignals::~StopOnSignals() {
  for (size_t k = 0; k < std::size(kStopSignals); ++k)
    sigaction(kStopSignals[k], &previous[k], nullptr);
}

int StopOnSignals::requested() const { return stopSignal; }

const char* signalName(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    default: return "a signal";
  }
}

void endBySignal(int signal) {
  // Without the default action, raise would just run whatever handler is installed.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  std::_Exit(128 + signal);  // only if the signal is blocked
}
