/*
 * Matches each query row to its nearest train row by exhaustive L2 distance, in chunks handed to
 * forEachChunk.
 */
#include "detector/l2_matcher.h"

#include <algorithm>

#include "base/parallel_chunks.h"

namespace {

// Queries per parallel chunk.
constexpr int kChunkRows = 64;

}  // namespace

void matchL2(const cv::Mat& query, const cv::Mat& train, std::vector<cv::DMatch>& matches) {
  matches.clear();
  if (query.rows < 1 || train.rows < 1 || query.cols != train.cols || query.type() != CV_32FC1 ||
      train.type() != CV_32FC1)
    return;
  // Sized beforehand, so that each chunk writes only its own slots, in query order.
  matches.resize(size_t(query.rows));
  // Rounded up: 130 query rows give 3 chunks, the last holding 2.
  forEachChunk((query.rows + kChunkRows - 1) / kChunkRows, [&](int c) {
    const int first = c * kChunkRows, end = std::min(query.rows, first + kChunkRows);
    cv::Mat distances, nearest;
    cv::batchDistance(query.rowRange(first, end), train, distances, CV_32F, nearest,
                      cv::NORM_L2, 1);
    for (int i = first; i < end; ++i)
      matches[size_t(i)] =
          cv::DMatch(i, nearest.at<int>(i - first, 0), 0, distances.at<float>(i - first, 0));
  });
}
