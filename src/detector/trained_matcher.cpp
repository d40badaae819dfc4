#include "detector/trained_matcher.h"

#include <cstring>

namespace {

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
  if (matcher) matcher->match(query, matches);
}

void TrainedMatcher::reset() {
  matcher.release();
  trainRows.release();
}
