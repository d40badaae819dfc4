#pragma once

// While one lives, SIGTERM and SIGINT ask the run to stop instead of ending the
// program at once: the frame under way is finished and written, and the
// driver loop then stops, so the result file never ends in half a line. The
// handler is good for one signal; a second one ends the program as usual.
class StopOnSignals {
 public:
  StopOnSignals();
  // Puts the previous handlers back.
  ~StopOnSignals();
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

  // The signal that asked to stop, 0 while none did.
  int requested() const;
};

// "SIGTERM" or "SIGINT", for messages.
const char* signalName(int signal);

// Ends the program by `signal` with its default action, as if no handler had
// caught it, so that whoever started the run sees how it ended.
[[noreturn]] void endBySignal(int signal);
