#pragma once

#include <functional>

// Runs body(c) once for every chunk c in [0, chunks), spread over OpenCV's
// worker threads (cv::parallel_for_), and returns when all have run. A body
// that writes only its own chunk's results gives the same output whatever the
// thread count. The hand-off to the workers and the join are also announced
// to ThreadSanitizer, which cannot see them inside the uninstrumented
// thread pool.
void forEachChunk(int chunks, const std::function<void(int)>& body);
