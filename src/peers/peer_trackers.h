#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/exchange_runner.h"

// The OpenCV trackers that serve as peers, by their command-line names.
// OpenCV's correlation-filter tracker is left out on purpose: ours is a
// component of this system.
const std::vector<std::string>& peerTrackerNames();

// Null for a name that is not in peerTrackerNames(). With a trace file named,
// the tracker writes there whether it holds the object on each frame (see
// peer_trace.h). Its confidence() is 1 where OpenCV's tracker reported success
// on the last frame and 0 elsewhere.
std::unique_ptr<FrameTracker> makePeerTracker(const std::string& name,
                                              const std::string& traceFile = "");
