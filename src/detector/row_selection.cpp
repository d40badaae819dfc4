#include "detector/row_selection.h"

cv::Mat selectRows(const cv::Mat& matrix, const std::vector<int>& rows) {
  cv::Mat selected;
  if (rows.empty()) return selected;
  selected.create(static_cast<int>(rows.size()), matrix.cols, matrix.type());
  for (size_t k = 0; k < rows.size(); ++k) matrix.row(rows[k]).copyTo(selected.row(static_cast<int>(k)));
  return selected;
}
