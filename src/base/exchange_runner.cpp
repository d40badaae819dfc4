#include "base/exchange_runner.h"

#include <iostream>
#include <utility>

#include "base/stop_signals.h"
#include "base/worker_thread.h"

namespace {

// Reads the list one frame ahead on a thread of its own, so that decoding the
// next frame overlaps tracking this one. Frames still come in list order, one
// read at a time.
class FramesAhead {
 public:
  explicit FramesAhead(VOT& vot) : vot_(vot) { readNext(); }

  // The next frame of the list, false when it is exhausted.
  bool next(cv::Mat& image) {
    reader_.wait();
    if (!more_) return false;
    image = std::move(ahead_);
    readNext();
    return true;
  }

 private:
  void readNext() {
    reader_.start([this] { more_ = vot_.getNextImage(ahead_) == 1; });
  }

  VOT& vot_;
  cv::Mat ahead_;
  bool more_ = false;
  // Last, so that it is gone, with the read under way finished, before the
  // frame it reads into.
  WorkerThread reader_;
};

}  // namespace

int runExchange(VOT& vot, FrameTracker& tracker) {
  StopOnSignals stop;
  vot.outputPolygon(vot.initPolygon);
  SequenceRun run(tracker, votpolygon2bbox(vot.initPolygon));
  FramesAhead frames(vot);
  cv::Mat image;
  for (int frame = 1; frames.next(image); ++frame) {
    BBox region = run.next(image);
    // The first frame's line is the initial region, written above.
    if (frame > 1) vot.outputPolygon(bbox2votpolygon(region));
    if (const int signal = stop.requested()) {
      std::cerr << "Stopped by " << signalName(signal) << " after frame " << frame
                << "; the output holds the lines of frames 1 to " << frame << "." << std::endl;
      return signal;
    }
  }
  return 0;
}
