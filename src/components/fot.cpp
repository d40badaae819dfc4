// The flock of trackers alone under the file exchange, with the built-in settings.
#include <memory>

#include "base/exchange_runner.h"
#include "fot/fot_tracker.h"
#include "base/properties.h"
#include "components/registry.h"

namespace {

class FotAdapter : public FrameTracker {
 public:
  void init(cv::Mat& image, BBox& region) override {
    Properties defaults;
    tracker.initTracker(image, region, defaults);
  }
  BBox track(cv::Mat& image) override {
    tracker.track(image);
    return tracker.bbox;
  }

 private:
  FoTTracker tracker;
};

ComponentRegistration registration("fot", [] { return std::make_unique<FotAdapter>(); });

}  // namespace
