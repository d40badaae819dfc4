#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/exchange_runner.h"

// The OpenCV trackers that serve as peers, by their command-line names.
// OpenCV's correlation-filter tracker is left out on purpose: ours is a
// component of this system.
const std::vector<std::string>& peerTrackerNames();

// Null for a name that is not in peerTrackerNames().
std::unique_ptr<FrameTracker> makePeerTracker(const std::string& name);
