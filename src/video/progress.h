#pragma once

#include <string>

// The progress line of a run: a bar, the frames done, the speed and the time
// left. `total` 0 when unknown leaves out the bar and the time left.
std::string progressLine(int done, int total, double seconds);
