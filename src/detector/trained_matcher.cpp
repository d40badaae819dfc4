#include "detector/trained_matcher.h"

#include <algorithm>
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

uint64 TrainedMatcher::train(const cv::DescriptorMatcher& prototype, const cv::Mat& rows,
                             uint64 generatorState) {
  if (matcher && generatorState == stateBefore && sameRows(rows, trainRows)) return stateAfter;
  cv::RNG& generator = cv::theRNG();
  const uint64 ownState = generator.state;
  generator.state = generatorState;
  matcher = prototype.clone(true);
  trainRows = rows.clone();
  matcher->add(trainRows);
  matcher->train();
  stateBefore = generatorState;
  stateAfter = generator.state;
  generator.state = ownState;
  return stateAfter;
}

void TrainedMatcher::match(const cv::Mat& query, std::vector<cv::DMatch>& matches) {
  matches.clear();
  if (!matcher || query.rows < 1) return;
  // A trained matcher only reads its index while it searches, and a query's
  // neighbours do not depend on the other queries: fixed chunks searched in
  // parallel and joined in order give the matches of one search.
  const int chunks = (query.rows + kChunkRows - 1) / kChunkRows;
  std::vector<std::vector<cv::DMatch>> found(static_cast<size_t>(chunks));
  forEachChunk(chunks, [&](int c) {
    const int first = c * kChunkRows;
    matcher->match(query.rowRange(first, std::min(query.rows, first + kChunkRows)),
                   found[size_t(c)]);
    for (cv::DMatch& m : found[size_t(c)]) m.queryIdx += first;
  });
  for (const std::vector<cv::DMatch>& part : found)
    matches.insert(matches.end(), part.begin(), part.end());
}

void TrainedMatcher::reset() {
  matcher.release();
  trainRows.release();
}
