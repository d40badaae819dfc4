#include "base/exchange_runner.h"

#include <future>
#include <iostream>
#include <utility>

#include "base/region_limits.h"
#include "base/stage_profile.h"

namespace {

enum class Phase { waitingForFirstFrame, tracking, untrackable };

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
  BBox initial = votpolygon2bbox(vot.initPolygon);
  BBox last = initial;
  Phase phase = Phase::waitingForFirstFrame;
  cv::Size frameSize;

  FramesAhead frames(vot);
  cv::Mat image;
  bool more = frames.next(image);
  for (int frame = 1; more; ++frame) {
    if (image.empty()) {
      std::cerr << "Frame " << frame << " is empty or unreadable; keeping the previous region."
                << std::endl;
    } else if (phase == Phase::waitingForFirstFrame) {
      frameSize = image.size();
      if (regionTrackable(initial, frameSize)) {
        StageTimer timer(Stage::init);
        tracker.init(image, initial);
        phase = Phase::tracking;
      } else {
        std::cerr << "Initial region covers no pixel of the " << frameSize.width << "x"
                  << frameSize.height << " frame or is far larger than it; reporting it for every"
                  << " frame." << std::endl;
        phase = Phase::untrackable;
      }
    } else if (phase == Phase::tracking && image.size() != frameSize) {
      std::cerr << "Frame " << frame << " is " << image.cols << "x" << image.rows
                << " instead of " << frameSize.width << "x" << frameSize.height
                << "; keeping the previous region." << std::endl;
    } else if (phase == Phase::tracking) {
      last = tracker.track(image);
      stage_profile::countFrame();
    }
    // The first frame's line is the initial region, written above.
    if (frame > 1) vot.outputPolygon(bbox2votpolygon(last));
    more = frames.next(image);
  }
}
