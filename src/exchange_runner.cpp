/*
 * Runs a tracker over a sequence, writing one region for each frame. The first frame's region is
 * the initial one, written before any image is read. The tracker is initialised on the first
 * readable frame, and only later frames of the same size reach it; for others the last region is
 * repeated.
 */
#include "exchange_runner.h"

#include <algorithm>
#include <cmath>
#include <iostream>

bool regionCoversPixels(const BBox& r, const cv::Size& frame) {
  const float xs[4] = {r.tl.x, r.tr.x, r.bl.x, r.br.x};
  const float ys[4] = {r.tl.y, r.tr.y, r.bl.y, r.br.y};
  for (int k = 0; k < 4; ++k)
    if (!std::isfinite(xs[k]) || !std::isfinite(ys[k])) return false;
  // The bounding box is clipped to the frame before it is measured: one from x = -5 to 0.5 keeps
  // only 0.5 pixels of width and is refused.
  const double left = std::max(0.0, double(*std::min_element(xs, xs + 4)));
  const double right = std::min(double(frame.width), double(*std::max_element(xs, xs + 4)));
  const double top = std::max(0.0, double(*std::min_element(ys, ys + 4)));
  const double bottom = std::min(double(frame.height), double(*std::max_element(ys, ys + 4)));
  return right - left >= 1.0 && bottom - top >= 1.0;
}

namespace {

// Once left, the waiting phase never returns, and untrackable lasts to the end of the sequence.
enum class Phase { waitingForFirstFrame, tracking, untrackable };

}  // namespace

void runExchange(VOT& vot, FrameTracker& tracker) {
  vot.outputPolygon(vot.initPolygon);
  BBox initial = votpolygon2bbox(vot.initPolygon);
  // A copy of its own, since init receives initial by non-const reference.
  BBox last = initial;
  Phase phase = Phase::waitingForFirstFrame;
  cv::Size frameSize;

  cv::Mat image;
  bool more = vot.getNextImage(image) == 1;
  for (int frame = 1; more; ++frame) {
    if (image.empty()) {
      // The phase stays as it is, so an unreadable first frame only postpones the initialisation
      // to the next readable one.
      std::cerr << "Frame " << frame << " is empty or unreadable; keeping the previous region."
                << std::endl;
    } else if (phase == Phase::waitingForFirstFrame) {
      frameSize = image.size();
      if (regionCoversPixels(initial, frameSize)) {
        tracker.init(image, initial);
        phase = Phase::tracking;
      } else {
        std::cerr << "Initial region covers no pixel of the " << frameSize.width << "x"
                  << frameSize.height << " frame; reporting it for every frame." << std::endl;
        phase = Phase::untrackable;
      }
    } else if (phase == Phase::tracking && image.size() != frameSize) {
      std::cerr << "Frame " << frame << " is " << image.cols << "x" << image.rows
                << " instead of " << frameSize.width << "x" << frameSize.height
                << "; keeping the previous region." << std::endl;
    } else if (phase == Phase::tracking) {
      last = tracker.track(image);
    }
    // The first frame's line is the initial region, written above.
    if (frame > 1) vot.outputPolygon(bbox2votpolygon(last));
    more = vot.getNextImage(image) == 1;
  }
}
