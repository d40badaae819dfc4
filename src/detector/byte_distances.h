#pragma once

#include <opencv2/core.hpp>

// Squared L2 distances between rows of whole numbers from 0 to 255, such as
// quantised SIFT descriptors held in floats. Every partial sum of such
// squares stays a whole number below 2^24, so any float sum of them is exact
// and the distances here, summed in integers, have the bits of any other.

// The rows as 16-bit integers, or an empty matrix when some value is not a
// whole number from 0 to 255 (or the rows are not single-channel floats).
cv::Mat wholeByteRows(const cv::Mat& rows);

// distances(i, j) = the squared distance of a's row i to b's row j, as float;
// a and b are wholeByteRows of the same width.
void squaredByteDistances(const cv::Mat& a, const cv::Mat& b, cv::Mat& distances);
