#pragma once

#include <vector>

// The stretch of the past that one re-estimation looks at. It ends at the
// newest anchor (a step whose state the detector fixed), starts at an earlier
// anchor, grows backwards anchor by anchor while it is shorter than `window`
// steps, and never spans a gap between anchors longer than `window`.

// Index into `anchors` of the window's first anchor, or -1 when the newest
// anchor follows the one before it by more than `window` steps (or there is
// no earlier anchor) and nothing is to be re-estimated.
int reestimationWindowStart(const std::vector<int>& anchors, int window);

// The oldest step that a re-estimation at any step after `lastStep` can still
// read, given the anchors up to `lastStep`. Never later than `lastStep`, whose
// forward values the next step starts from.
int oldestStepStillRead(const std::vector<int>& anchors, int lastStep, int window);
