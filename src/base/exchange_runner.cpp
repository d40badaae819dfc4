#include "base/exchange_runner.h"

#include <iostream>
#include <utility>

#include "base/error_text.h"
#include "base/lost_output.h"
#include "base/stop_signals.h"
#include "base/worker_thread.h"

namespace {

// Reads the list one frame ahead on a thread of its own, so that decoding the
// next frame overlaps tracking this one. Frames still come in list order, one
// read at a time.
class FramesAhead {
 public:
  // Frames are read as readFrameFile reads with `trackedSide`.
  FramesAhead(VOT& vot, int trackedSide) : vot_(vot), trackedSide_(trackedSide) { readNext(); }

  // The next frame of the list, false when it is exhausted.
  bool next(FrameImage& frame) {
    reader_.wait();
    if (!more_) return false;
    frame = std::move(ahead_);
    readNext();
    return true;
  }

 private:
  void readNext() {
    reader_.start([this] { more_ = vot_.getNextImage(ahead_, trackedSide_) == 1; });
  }

  VOT& vot_;
  const int trackedSide_;
  FrameImage ahead_;
  bool more_ = false;
  // Last, so that it is gone, with the read under way finished, before the
  // frame it reads into.
  WorkerThread reader_;
};

// The line that says why the run stops, when output.txt holds `written` lines.
void reportStop(const std::string& why, int written) {
  const std::string lines = written == 0   ? "no line"
                            : written == 1 ? "the line of frame 1"
                                           : "the lines of frames 1 to " + std::to_string(written);
  std::cerr << why << "; the run stops with " << lines << " in the output." << std::endl;
}

}  // namespace

ExchangeEnd runExchange(VOT& vot, FrameTracker& tracker) {
  LostOutputWatch lost;
  // Without its result file the run would be lost whole; that was reported
  // when the exchange opened.
  if (!vot.outputOpen()) return {0, lostOutputStatus};
  // Whether the line of `frame` is in the output; the stop is reported otherwise.
  const auto written = [&](const VOTPolygon& line, int frame) {
    if (vot.outputPolygon(line)) return true;
    reportStop("Error writing output file " + vot.outputFile() + "! " + vot.outputError(), frame - 1);
    return false;
  };
  // Whether no other output of the run (the trace) is lost after `frame`.
  const auto nothingLost = [&](int frame) {
    const std::string loss = lost.loss();
    if (!loss.empty()) reportStop("Error: " + loss, frame);
    return loss.empty();
  };
  StopOnSignals stop;
  // The first frame's line is the initial region, written before any work.
  if (!written(vot.initPolygon, 1) || !nothingLost(1)) return {0, lostOutputStatus};
  SequenceRun run(tracker, votpolygon2bbox(vot.initPolygon));
  FramesAhead frames(vot, tracker.trackedSide());
  FrameImage image;
  for (int frame = 1; frames.next(image); ++frame) {
    BBox region;
    try {
      region = run.next(image.image, image.size);
    } catch (const std::exception& e) {
      reportStop("Error: the tracker failed on frame " + std::to_string(frame) + ": " + errorText(e),
                 frame - 1);
      return {0, failedRunStatus};
    }
    if ((frame > 1 && !written(bbox2votpolygon(region), frame)) || !nothingLost(frame))
      return {0, lostOutputStatus};
    if (const int signal = stop.requested()) {
      std::cerr << "Stopped by " << signalName(signal) << " after frame " << frame
                << "; the output holds the lines of frames 1 to " << frame << "." << std::endl;
      return {signal, 0};
    }
  }
  return {};
}

int exitAs(const ExchangeEnd& end) {
  if (end.signal) endBySignal(end.signal);
  return end.status;
}
