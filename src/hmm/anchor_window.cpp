#include "hmm/anchor_window.h"

#include <algorithm>

int reestimationWindowStart(const std::vector<int>& anchors, int window) {
  const int n = int(anchors.size());
  if (n < 2) return -1;
  const int last = anchors[n - 1];
  if (last - anchors[n - 2] > window) return -1;
  int idx = n - 2;
  while (last - anchors[idx] < window && idx > 0) {
    if (anchors[idx] - anchors[idx - 1] > window) break;
    --idx;
  }
  return idx;
}

int oldestStepStillRead(const std::vector<int>& anchors, int lastStep, int window) {
  if (anchors.empty()) return lastStep;
  // A later detection step comes at lastStep + 1 at the earliest. If even that
  // one is too far from the newest anchor, no window will reach back to it.
  const int earliestNext = lastStep + 1;
  int i = int(anchors.size()) - 1;
  if (earliestNext - anchors[i] > window) return lastStep;
  // A window moves from anchor i to anchor i - 1 only while it is still
  // shorter than `window` at anchor i and the gap between them fits.
  while (i > 0 && earliestNext - anchors[i] < window && anchors[i] - anchors[i - 1] <= window) --i;
  return std::min(anchors[i], lastStep);
}
