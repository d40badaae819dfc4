#pragma once

#include <opencv2/core.hpp>

#include "base/bbox.h"

// The regions a tracker can start from or be moved to: finite, covering at
// least one whole pixel of the frame, and not so much larger than the frame
// that the trackers' search windows around them would not fit in memory.
bool regionTrackable(const BBox& region, const cv::Size& frame);
