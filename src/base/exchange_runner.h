#pragma once

#include "base/sequence_run.h"
#include "base/vot.h"

// The driver loop of the file exchange: the initial region is the first result
// line, and every later frame of the list gets exactly one line, under the
// rules of SequenceRun.
//
// SIGTERM or SIGINT stop the loop once the frame under way has its line (see
// stop_signals.h); the return value is then that signal, after a message on
// standard error, and 0 when the whole list was done.
int runExchange(VOT& vot, FrameTracker& tracker);
