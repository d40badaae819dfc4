#include "peers/peer_trackers.h"

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>

#include <opencv2/tracking.hpp>
#include <opencv2/tracking/tracking_legacy.hpp>

#include "base/error_text.h"
#include "peers/peer_trace.h"

namespace {

using LegacyFactory = std::function<cv::Ptr<cv::legacy::Tracker>()>;

const std::map<std::string, LegacyFactory>& factories() {
  static const std::map<std::string, LegacyFactory> table = {
      {"boosting", [] { return cv::legacy::TrackerBoosting::create(); }},
      {"csrt", [] { return cv::legacy::TrackerCSRT::create(); }},
      {"medianflow", [] { return cv::legacy::TrackerMedianFlow::create(); }},
      {"mil", [] { return cv::legacy::TrackerMIL::create(); }},
      {"mosse", [] { return cv::legacy::TrackerMOSSE::create(); }},
      {"tld", [] { return cv::legacy::TrackerTLD::create(); }},
  };
  return table;
}

// The axis-aligned bounding rectangle of the region in whole pixels, cut to the
// frame: the OpenCV trackers take only upright boxes inside the image, and
// Boosting crashes on boxes of fractional size.
cv::Rect2d boundingRectInFrame(const BBox& r, const cv::Size& frame) {
  const float xs[4] = {r.tl.x, r.tr.x, r.bl.x, r.br.x};
  const float ys[4] = {r.tl.y, r.tr.y, r.bl.y, r.br.y};
  const int left = std::max(0, cvRound(*std::min_element(xs, xs + 4)));
  const int top = std::max(0, cvRound(*std::min_element(ys, ys + 4)));
  const int right = std::min(frame.width, cvRound(*std::max_element(xs, xs + 4)));
  const int bottom = std::min(frame.height, cvRound(*std::max_element(ys, ys + 4)));
  return {double(left), double(top), double(std::max(1, right - left)),
          double(std::max(1, bottom - top))};
}

BBox boxFromRect(const cv::Rect2d& r) {
  BBox box;
  box.tl = cv::Point2f(float(r.x), float(r.y));
  box.tr = cv::Point2f(float(r.x + r.width), float(r.y));
  box.bl = cv::Point2f(float(r.x), float(r.y + r.height));
  box.br = cv::Point2f(float(r.x + r.width), float(r.y + r.height));
  return box;
}

// Keeps the last region on frames where OpenCV's tracker says it lost the
// object, so that every frame has a region as with our own tracker; its
// success flag is the confidence (1 or 0) and goes to the trace. An OpenCV
// error stops the tracker for the rest of the run, reported once, and from
// then on it holds the object nowhere.
class PeerTracker : public FrameTracker {
 public:
  PeerTracker(std::string name, LegacyFactory factory, const std::string& traceFile)
      : name_(std::move(name)), factory_(std::move(factory)), trace_(traceFile) {}

  void init(cv::Mat& image, BBox& region) override {
    last_ = region;
    trace_.start();
    try {
      tracker_ = factory_();
      if (!tracker_->init(image, boundingRectInFrame(region, image.size()))) stop("refused the initial region");
    } catch (const cv::Exception& e) {
      stop(errorText(e));
    }
  }

  BBox track(cv::Mat& image) override {
    found_ = false;
    if (tracker_) {
      try {
        cv::Rect2d found;
        found_ = tracker_->update(image, found);
        if (found_) last_ = boxFromRect(found);
      } catch (const cv::Exception& e) {
        found_ = false;
        stop(errorText(e));
      }
    }
    trace_.frame(found_);
    return last_;
  }

  double confidence() const override { return found_ ? 1.0 : 0.0; }

 private:
  void stop(const std::string& why) {
    std::cerr << "OpenCV tracker " << name_ << " stopped (" << why
              << "); keeping its last region." << std::endl;
    tracker_.release();
  }

  std::string name_;
  LegacyFactory factory_;
  cv::Ptr<cv::legacy::Tracker> tracker_;
  PeerTrace trace_;
  BBox last_;
  bool found_ = false;
};

}  // namespace

const std::vector<std::string>& peerTrackerNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (const auto& entry : factories()) all.push_back(entry.first);
    return all;
  }();
  return names;
}

std::unique_ptr<FrameTracker> makePeerTracker(const std::string& name, const std::string& traceFile) {
  const auto found = factories().find(name);
  if (found == factories().end()) return nullptr;
  return std::make_unique<PeerTracker>(name, found->second, traceFile);
}
