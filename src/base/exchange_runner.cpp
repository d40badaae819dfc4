#include "base/exchange_runner.h"

#include <iostream>

#include "base/region_limits.h"
#include "base/stage_profile.h"

namespace {

enum class Phase { waitingForFirstFrame, tracking, untrackable };

}  // namespace

void runExchange(VOT& vot, FrameTracker& tracker) {
  vot.outputPolygon(vot.initPolygon);
  BBox initial = votpolygon2bbox(vot.initPolygon);
  BBox last = initial;
  Phase phase = Phase::waitingForFirstFrame;
  cv::Size frameSize;

  cv::Mat image;
  bool more = vot.getNextImage(image) == 1;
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
    more = vot.getNextImage(image) == 1;
  }
}
