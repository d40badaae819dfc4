/*
 * Gathers chosen rows of a matrix, either copied into a new one, where they may repeat and come in
 * any order, or compacted in place, where they must strictly ascend.
 */
#include "detector/row_selection.h"

#include <cstring>

#include "base/check.h"

cv::Mat selectRows(const cv::Mat& matrix, const std::vector<int>& rows) {
  cv::Mat selected;
  if (rows.empty()) return selected;
  selected.create(static_cast<int>(rows.size()), matrix.cols, matrix.type());
  for (size_t k = 0; k < rows.size(); ++k) matrix.row(rows[k]).copyTo(selected.row(static_cast<int>(k)));
  return selected;
}

cv::Mat keepRows(cv::Mat& matrix, const std::vector<int>& rows) {
  cv::Mat kept;
  if (!rows.empty()) {
    const size_t rowBytes = matrix.cols * matrix.elemSize();
    for (size_t k = 0; k < rows.size(); ++k) {
      // Ascending rows only move up, onto rows already moved or let go.
      TRACKER_CHECK(rows[k] >= int(k) && rows[k] < matrix.rows && (k == 0 || rows[k] > rows[k - 1]),
                    "src/detector/row_selection");
      // Rows 0, 2 and 5 end up as 0, 1 and 2; the first is already in place.
      if (rows[k] != int(k)) std::memcpy(matrix.ptr(int(k)), matrix.ptr(rows[k]), rowBytes);
    }
    // This header shares ownership of the pixels, so they outlive the release of matrix below.
    kept = matrix.rowRange(0, int(rows.size()));
  }
  matrix.release();
  return kept;
}
