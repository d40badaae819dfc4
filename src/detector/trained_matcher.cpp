#include "detector/trained_matcher.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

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

TrainedMatcher::TrainedMatcher(int trees, int checks) : trees(trees), checks(checks) {}

uint64 TrainedMatcher::train(const cv::Mat& rows, uint64 generatorState) {
  return trainOn(rows, generatorState);
}

uint64 TrainedMatcher::train(cv::Mat&& rows, uint64 generatorState) {
  return trainOn(std::move(rows), generatorState);
}

template <class Rows>
uint64 TrainedMatcher::trainOn(Rows&& rows, uint64 generatorState) {
  if (!forest.empty() && generatorState == stateBefore && sameRows(rows, forest.rows()))
    return stateAfter;
  // The old trees and rows go first, so that they never live beside the new.
  reset();
  if (rows.rows < 1) return generatorState;
  cv::RNG& generator = cv::theRNG();
  const uint64 ownState = generator.state;
  generator.state = generatorState;
  forest = KdForest(std::forward<Rows>(rows), trees);
  stateBefore = generatorState;
  stateAfter = generator.state;
  generator.state = ownState;
  return stateAfter;
}

void TrainedMatcher::match(const cv::Mat& query, std::vector<cv::DMatch>& matches) const {
  matches.clear();
  if (forest.empty() || query.rows < 1 || query.cols != forest.rows().cols ||
      query.type() != CV_32FC1)
    return;
  // The trees are only read while they are searched, and a query's
  // neighbours do not depend on the other queries: fixed chunks searched in
  // parallel and joined in order give the matches of one search.
  const int chunks = (query.rows + kChunkRows - 1) / kChunkRows;
  std::vector<std::vector<cv::DMatch>> found(static_cast<size_t>(chunks));
  forEachChunk(chunks, [&](int c) {
    const int first = c * kChunkRows;
    const int end = std::min(query.rows, first + kChunkRows);
    KdForest::Scratch scratch;
    for (int i = first; i < end; ++i) {
      const KdForest::Neighbour nearest = forest.nearest(query.ptr<float>(i), checks, scratch);
      // A query without a neighbour has no match, as the matcher gives none.
      if (nearest.index >= 0)
        found[size_t(c)].emplace_back(i, nearest.index, 0, std::sqrt(nearest.squaredDistance));
    }
  });
  for (const std::vector<cv::DMatch>& part : found)
    matches.insert(matches.end(), part.begin(), part.end());
}

cv::Mat TrainedMatcher::rows() const { return forest.rows(); }

void TrainedMatcher::reset() { forest = KdForest(); }
