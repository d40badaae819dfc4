#pragma once

#include <vector>

#include <opencv2/core.hpp>

// The given rows of matrix, in the given order, copied once into a matrix of
// their number (rather than pushed into one that grows); an empty matrix
// when none is given.
cv::Mat selectRows(const cv::Mat& matrix, const std::vector<int>& rows);

// The given rows of matrix, in ascending order, moved up to its top in place:
// matrix, which must be the only header of its pixels, is handed over as
// those rows and left empty, so that they are never held twice.
cv::Mat keepRows(cv::Mat& matrix, const std::vector<int>& rows);
