#include "base/frame_reduction.h"

#include <algorithm>

int frameReduction(cv::Size size, int trackedSide) {
  if (trackedSide <= 0) return 1;
  const int least = std::max(trackedSide, kLeastTrackedSide);
  const int longer = std::max(size.width, size.height);
  int reduction = 1;
  // Halving once more must leave at least `least` pixels, as rounded up.
  while (reduction <= longer / 2 && (longer + 2 * reduction - 1) / (2 * reduction) >= least)
    reduction *= 2;
  return reduction;
}

cv::Size reducedSize(cv::Size size, int reduction) {
  return {(size.width + reduction - 1) / reduction, (size.height + reduction - 1) / reduction};
}
