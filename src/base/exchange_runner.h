#pragma once

#include "base/lost_output.h"
#include "base/sequence_run.h"
#include "base/vot.h"

// The exit status of a run that could not go on: an output that cannot be
// written, or a tracker that failed (threw).
constexpr int failedRunStatus = lostOutputStatus;

// How a run of the exchange ended.
struct ExchangeEnd {
  // SIGTERM or SIGINT when one stopped the run, 0 otherwise.
  int signal = 0;
  // 0, or failedRunStatus.
  int status = 0;
};

// The driver loop of the file exchange: the initial region is the first result
// line, and every later frame of the list gets exactly one line, under the
// rules of SequenceRun.
//
// SIGTERM or SIGINT stop the loop once the frame under way has its line (see
// stop_signals.h), after a message on standard error. An output that cannot
// be written (the result file, or the trace: see lost_output.h) or a tracker
// that throws stops it too, after one line on standard error, with the lines
// written so far whole.
ExchangeEnd runExchange(VOT& vot, FrameTracker& tracker);

// Ends the program as the run ended: by its signal, else with its status.
int exitAs(const ExchangeEnd& end);
