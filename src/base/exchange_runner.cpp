#include "base/exchange_runner.h"

#include <future>
#include <utility>

namespace {

// Reads the list one frame ahead on a thread of its own, so that decoding the
// next frame overlaps tracking this one. Frames still come in list order, one
// read at a time.
class FramesAhead {
 public:
  explicit FramesAhead(VOT& vot) : vot_(vot) { readNext(); }
  ~FramesAhead() {
    if (pending_.valid()) pending_.wait();
  }

  // The next frame of the list, false when it is exhausted.
  bool next(cv::Mat& image) {
    std::pair<bool, cv::Mat> frame = pending_.get();
    if (!frame.first) return false;
    image = std::move(frame.second);
    readNext();
    return true;
  }

 private:
  void readNext() {
    pending_ = std::async(std::launch::async, [this] {
      cv::Mat image;
      const bool more = vot_.getNextImage(image) == 1;
      return std::make_pair(more, std::move(image));
    });
  }

  VOT& vot_;
  std::future<std::pair<bool, cv::Mat>> pending_;
};

}  // namespace

void runExchange(VOT& vot, FrameTracker& tracker) {
  vot.outputPolygon(vot.initPolygon);
  SequenceRun run(tracker, votpolygon2bbox(vot.initPolygon));
  FramesAhead frames(vot);
  cv::Mat image;
  for (int frame = 1; frames.next(image); ++frame) {
    BBox region = run.next(image);
    // The first frame's line is the initial region, written above.
    if (frame > 1) vot.outputPolygon(bbox2votpolygon(region));
  }
}
