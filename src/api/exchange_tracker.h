#pragma once

#include <fusiontracker/tracker.h>

// Runs `tracker` under the benchmark's file exchange in the working directory:
// region.txt and images.txt in, output.txt out, with the exchange's handling of
// unusable frames and regions.
void runTrackerExchange(ftrack::Tracker& tracker);
