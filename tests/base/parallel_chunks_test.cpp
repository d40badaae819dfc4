/*
 * Checks that chunks run once each and that an exception from one comes out of the call.
 */
#include "base/parallel_chunks.h"

#include <atomic>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(ForEachChunk, RunsEveryChunkExactlyOnce) {
  for (int chunks : {0, 1, 7, 1000}) {
    // The counters are atomic because chunks may run on several threads at once.
    std::vector<std::atomic<int>> runs(static_cast<size_t>(chunks));
    forEachChunk(chunks, [&](int c) { ++runs[size_t(c)]; });
    for (int c = 0; c < chunks; ++c) EXPECT_EQ(runs[size_t(c)], 1) << chunks << " chunks, " << c;
  }
  // A negative count must behave like zero chunks.
  forEachChunk(-3, [](int) { FAIL() << "no chunk to run"; });
}

TEST(ForEachChunk, AFailingChunkReachesTheCaller) {
  EXPECT_ANY_THROW(forEachChunk(50, [](int c) {
    if (c == 31) throw std::runtime_error("chunk 31");
  }));
}

}  // namespace
