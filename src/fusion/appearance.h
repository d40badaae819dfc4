#pragma once

#include <opencv2/core.hpp>

#include "base/bbox.h"
#include "colortracker/histogram.h"

// The fusion's own view of the object: measurements of a region against a
// small grey template and a colour histogram of the object.

// The region's grey content rectified onto a width x height patch (bilinear,
// zeros outside the frame).
cv::Mat warpTemplate(const cv::Mat& grey, const BBox& region, int width, int height);

// Kernel-weighted colour histogram of the region's (shrunken, axis-aligned)
// box in an 8-bit three-channel frame; empty when the box holds no pixel.
Histogram regionHistogram(const cv::Mat& colour, BBox region);

// Normalised cross-correlation of a patch with the template, mapped to [0, 1].
float templateScore(const cv::Mat& patch, const cv::Mat& templ);

// The tracker's own confidence while most of its region (more than 60 %) lies
// inside the frame, 0 otherwise.
double gatedConfidence(const BBox& region, const cv::Size& frame, double confidence);

// The model reads its observations as values in [0, 1]; an undefined value
// counts as no evidence for the tracker.
double boundedObservation(double value);
