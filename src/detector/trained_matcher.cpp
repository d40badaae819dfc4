#include "detector/trained_matcher.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/parallel_chunks.h"

namespace {

// Queries per parallel chunk of a match.
constexpr int kChunkRows = 64;

bool sameRows(const cv::Mat& a, const cv::Mat& b) {
  if (a.rows != b.rows || a.cols != b.cols || a.type() != b.type()) return false;
  const size_t rowBytes = size_t(a.cols) * a.elemSize();
  for (int r = 0; r < a.rows; ++r)
    if (std::memcmp(a.ptr(r), b.ptr(r), rowBytes) != 0) return false;
  return true;
}

}  // namespace

TrainedMatcher::TrainedMatcher(int trees, int checks)
    : indexParams(trees), searchParams(checks, 0.0f, true) {}

uint64 TrainedMatcher::train(const cv::Mat& rows, uint64 generatorState) {
  if (index && generatorState == stateBefore && sameRows(rows, index->rows())) return stateAfter;
  // The old trees and rows go first, so that they never live beside the new.
  reset();
  if (rows.rows < 1) return generatorState;
  cv::RNG& generator = cv::theRNG();
  const uint64 ownState = generator.state;
  generator.state = generatorState;
  index = cv::makePtr<Index>(rows, indexParams);
  stateBefore = generatorState;
  stateAfter = generator.state;
  generator.state = ownState;
  return stateAfter;
}

void TrainedMatcher::match(const cv::Mat& query, std::vector<cv::DMatch>& matches) const {
  matches.clear();
  if (!index || query.rows < 1) return;
  // The trees are only read while they are searched, and a query's
  // neighbours do not depend on the other queries: fixed chunks searched in
  // parallel and joined in order give the matches of one search.
  const int chunks = (query.rows + kChunkRows - 1) / kChunkRows;
  std::vector<std::vector<cv::DMatch>> found(static_cast<size_t>(chunks));
  forEachChunk(chunks, [&](int c) {
    const int first = c * kChunkRows;
    const int end = std::min(query.rows, first + kChunkRows);
    cv::Mat indices, squaredDistances;
    index->knnSearch(query.rowRange(first, end), indices, squaredDistances, 1, searchParams);
    for (int i = 0; i < end - first; ++i) {
      const int train = indices.at<int>(i, 0);
      // A query without a neighbour has no match, as the matcher gives none.
      if (train >= 0)
        found[size_t(c)].emplace_back(first + i, train, 0, std::sqrt(squaredDistances.at<float>(i, 0)));
    }
  });
  for (const std::vector<cv::DMatch>& part : found)
    matches.insert(matches.end(), part.begin(), part.end());
}

cv::Mat TrainedMatcher::rows() const { return index ? index->rows() : cv::Mat(); }

void TrainedMatcher::reset() {
  index.release();
}
