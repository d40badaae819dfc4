#pragma once

#include <vector>

#include "base/bbox.h"

// The detector's numeric decision rules, kept apart from the feature work so
// that each can be checked on plain numbers.

// Size of the random sample of frame descriptors against which a model
// descriptor's typical distance is measured, for a frame with n features.
int distanceSampleSize(int n);

// Inlier-weight threshold of a detection from the model sizes of the feature
// types (type 0 first). Types much richer than type 0 count less, so that they
// cannot raise the bar on their own.
double minInliersForModel(const std::vector<int>& modelSizes);

// Weight of one match of a type whose model has `typeRows` descriptors against
// `type0Rows` of type 0: a richer type must not dominate the inlier score.
double matchWeight(int typeRows, int type0Rows);

// A match is kept when it is clearly closer than the best background match...
bool passesBackgroundTest(double distance, double backgroundDistance);
// ...and clearly unlike the model feature's distance to an arbitrary feature.
bool passesChanceTest(double distance, double mean, double deviation);
// A distance nearer the mean than this fails the chance test for certain: a
// little short of the test's own bound, far beyond its rounding. NaN where
// the deviation is not a number (no distance is certain then).
double certainChanceFailureReach(double deviation);

// The four corners of `box` mapped through the row-major 3x3 `transform`.
BBox mapRegion(const BBox& box, const std::vector<float>& transform);

// 1 for an upright region; grows with the tilt of its left side beyond 20
// degrees, so that a rotated detection needs more evidence.
double rotationFactor(const BBox& region);

// The inlier weight a detection of this shape needs.
double acceptanceThreshold(double minInliers, const BBox& region);

// Whether a detection with inlier weight `score` is accepted (never for NaN).
bool isDetectionAccepted(double score, double minInliers, const BBox& region);
