#pragma once

#include <optional>

// The decisions of one colour-tracker step that follow the mean shift: how far
// the region's size follows the estimated scale, and how much the step is
// trusted.

// Most mean-shift iterations one run may take.
constexpr int kMeanShiftIterationLimit = 15;

// Whether a forward scale estimate is large enough to be checked by a
// backward run on the previous frame.
bool needsBackwardCheck(double scale);

// New width (or height) of a region of size `size` after a forward scale
// estimate. `backwardScale` is the backward run's estimate when one was made;
// when the two do not cancel, the size is pulled towards `nominal` instead.
// `alpha` is the weight of the nominal size in that pull.
double adaptedSize(double size, double scale, std::optional<double> backwardScale, double alpha,
                   double nominal);

// Weight of the nominal size in the pull, from the region's and the nominal
// width (the same weight serves both dimensions).
double nominalPullWeight(double width, double nominalWidth);

// Confidence in [0, 1] from the similarity of the new region to the
// background model and the number of mean-shift iterations used; values
// below the floor are reported as 0.
double trackingConfidence(double backgroundSimilarity, int iterations);
