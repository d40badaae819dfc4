#pragma once

#include "base/sequence_run.h"
#include "base/vot.h"

// The driver loop of the file exchange: the initial region is the first result
// line, and every later frame of the list gets exactly one line, under the
// rules of SequenceRun.
void runExchange(VOT& vot, FrameTracker& tracker);
