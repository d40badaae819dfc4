#include "detector/hamming_matcher.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "base/parallel_chunks.h"
#include "base/vector_builds.h"

namespace {

// Queries per parallel chunk: enough work per chunk to hide the hand-off.
constexpr int kChunkRows = 64;
// Queries compared at once with every train row, so that each train row is
// loaded once per group.
constexpr int kGroup = 4;

struct Tables {
  const cv::Mat& query;
  const cv::Mat& train;
  int bytes;
};

// Eight bytes of a row from `at` on.
inline uint64_t wordAt(const uchar* row, int at) {
  uint64_t value;
  std::memcpy(&value, row + at, 8);
  return value;
}

// The rest of a row from `at` on, fewer than eight bytes, zero-padded.
inline uint64_t tailAt(const uchar* row, int at, int bytes) {
  uint64_t value = 0;
  std::memcpy(&value, row + at, size_t(bytes - at));
  return value;
}

// Loads row's words, the tail as a last word when the width has one.
template <int Words>
inline void loadRow(const uchar* row, int bytes, uint64_t* words) {
  const int whole = Words > 0 ? Words : bytes / 8;
  for (int w = 0; w < whole; ++w) words[w] = wordAt(row, 8 * w);
  if (Words == 0 && bytes % 8 != 0) words[whole] = tailAt(row, 8 * whole, bytes);
}

// Nearest train row of the queries begin ... end - 1. Inlined into each
// instruction set's entry below, where __builtin_popcountll becomes that
// set's instruction; the integers are the same everywhere. Words is the row
// width in 8-byte words when known at compile time (ORB 4, FREAK 8), else 0.
template <int Words>
__attribute__((always_inline)) inline void nearestRows(const Tables& tables, int begin, int end,
                                                       std::vector<cv::DMatch>& matches) {
  constexpr int kMaxWords = Words > 0 ? Words : 1;
  const int bytes = tables.bytes;
  const int words = Words > 0 ? Words : (bytes + 7) / 8;
  std::vector<uint64_t> anyWidth(Words > 0 ? 0 : size_t(words) * (kGroup + 1));
  for (int q0 = begin; q0 < end; q0 += kGroup) {
    const int n = std::min(kGroup, end - q0);
    // A short last group repeats its last query rather than branching.
    uint64_t fixedWidth[kGroup + 1][kMaxWords];
    uint64_t* q[kGroup + 1];
    for (int g = 0; g <= kGroup; ++g)
      q[g] = Words > 0 ? fixedWidth[g] : anyWidth.data() + size_t(g) * size_t(words);
    for (int g = 0; g < kGroup; ++g)
      loadRow<Words>(tables.query.ptr(q0 + std::min(g, n - 1)), bytes, q[g]);
    uint64_t* t = q[kGroup];
    int best[kGroup], bestIndex[kGroup];
    for (int g = 0; g < kGroup; ++g) best[g] = INT_MAX, bestIndex[g] = -1;
    for (int j = 0; j < tables.train.rows; ++j) {
      loadRow<Words>(tables.train.ptr(j), bytes, t);
      for (int g = 0; g < kGroup; ++g) {
        int d = 0;
        for (int w = 0; w < words; ++w) d += __builtin_popcountll(t[w] ^ q[g][w]);
        // Strictly less: the first of equal distances stays.
        if (d < best[g]) best[g] = d, bestIndex[g] = j;
      }
    }
    for (int g = 0; g < n; ++g)
      matches[size_t(q0 + g)] = cv::DMatch(q0 + g, bestIndex[g], 0, float(best[g]));
  }
}

template <int Words>
void nearestPortable(const Tables& tables, int begin, int end, std::vector<cv::DMatch>& matches) {
  nearestRows<Words>(tables, begin, end, matches);
}

#if defined(__x86_64__) || defined(__i386__)
template <int Words>
__attribute__((target("popcnt"))) void nearestPopcnt(const Tables& tables, int begin, int end,
                                                     std::vector<cv::DMatch>& matches) {
  nearestRows<Words>(tables, begin, end, matches);
}
#endif

template <int Words>
void nearest(const Tables& tables, int begin, int end, std::vector<cv::DMatch>& matches) {
#if defined(__x86_64__) || defined(__i386__)
  if (popcntUsable()) return nearestPopcnt<Words>(tables, begin, end, matches);
#endif
  nearestPortable<Words>(tables, begin, end, matches);
}

void nearestAnyWidth(const Tables& tables, int begin, int end, std::vector<cv::DMatch>& matches) {
  switch (tables.bytes) {
    case 32:
      return nearest<4>(tables, begin, end, matches);
    case 64:
      return nearest<8>(tables, begin, end, matches);
    default:
      return nearest<0>(tables, begin, end, matches);
  }
}

}  // namespace

void matchHamming(const cv::Mat& query, const cv::Mat& train, std::vector<cv::DMatch>& matches) {
  matches.clear();
  if (query.rows < 1 || train.rows < 1) return;
  CV_Assert(query.depth() == CV_8U && train.depth() == CV_8U);
  const Tables tables{query, train, query.cols * query.channels()};
  CV_Assert(tables.bytes == train.cols * train.channels());
  matches.resize(size_t(query.rows));
  forEachChunk((query.rows + kChunkRows - 1) / kChunkRows, [&](int c) {
    nearestAnyWidth(tables, c * kChunkRows, std::min(query.rows, (c + 1) * kChunkRows), matches);
  });
}
