#pragma once

#include <vector>

#include <opencv2/core.hpp>

// The given rows of matrix, in the given order, copied once into a matrix of
// their number (rather than pushed into one that grows); an empty matrix
// when none is given.
cv::Mat selectRows(const cv::Mat& matrix, const std::vector<int>& rows);
