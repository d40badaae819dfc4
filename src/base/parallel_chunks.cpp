/*
 * Adapts a per-chunk callable to OpenCV's loop body, whose ranges may span several chunks. The
 * loop object's address is the token of the hand-off: the caller releases it before the loop,
 * workers acquire it on entry and release it when done, and the caller acquires it last.
 */
#include "base/parallel_chunks.h"

#include <opencv2/core.hpp>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace {

void announceRelease(const void* handoff) {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(const_cast<void*>(handoff));
#else
  (void)handoff;
#endif
}

void announceAcquire(const void* handoff) {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(const_cast<void*>(handoff));
#else
  (void)handoff;
#endif
}

class ChunkLoop : public cv::ParallelLoopBody {
 public:
  explicit ChunkLoop(const std::function<void(int)>& body) : body_(body) {}
  void operator()(const cv::Range& range) const override {
    announceAcquire(this);
    for (int c = range.start; c < range.end; ++c) body_(c);
    announceRelease(this);
  }

 private:
  // A reference is enough, as forEachChunk returns only after the loop has ended.
  const std::function<void(int)>& body_;
};

}  // namespace

void forEachChunk(int chunks, const std::function<void(int)>& body) {
  if (chunks <= 0) return;
  const ChunkLoop loop(body);
  announceRelease(&loop);
  cv::parallel_for_(cv::Range(0, chunks), loop);
  announceAcquire(&loop);
}
