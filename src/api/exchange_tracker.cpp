#include "api/exchange_tracker.h"

#include <iostream>

#include "api/region_conversion.h"
#include "base/exchange_runner.h"
#include "base/vot.h"

namespace {

// The exchange hands over only frames and regions the tracker can take; an
// error from within the tracking is reported and the previous region stands.
class ExchangeTracker : public FrameTracker {
 public:
  explicit ExchangeTracker(ftrack::Tracker& tracker) : tracker(tracker) {}

  void init(cv::Mat& image, BBox& region) override {
    last = region;
    try {
      tracker.init(image, toRegion(region));
    } catch (const ftrack::Error& e) {
      std::cerr << e.what() << std::endl;
    }
  }

  BBox track(cv::Mat& image) override {
    try {
      last = toBBox(tracker.update(image).region);
    } catch (const ftrack::Error& e) {
      std::cerr << e.what() << std::endl;
    }
    return last;
  }

 private:
  ftrack::Tracker& tracker;
  BBox last;
};

}  // namespace

void runTrackerExchange(ftrack::Tracker& tracker) {
  VOT vot("region.txt", "images.txt", "output.txt");
  ExchangeTracker exchange(tracker);
  runExchange(vot, exchange);
}
