// The flock of trackers alone under the file exchange.
#include <memory>

#include "base/exchange_runner.h"
#include "fot/fot_tracker.h"
#include "base/properties.h"
#include "components/registry.h"

namespace {

class FotAdapter : public FrameTracker {
 public:
  // Settings are copied because initTracker needs them only when init is called, by which time the
  // factory's reference may no longer be valid.
  explicit FotAdapter(const Properties& properties) : properties(properties) {}
  void init(cv::Mat& image, BBox& region) override {
    tracker.initTracker(image, region, properties);
  }
  BBox track(cv::Mat& image) override {
    tracker.track(image);
    // Read after track, so it is the box the tracker holds once this frame is processed.
    return tracker.bbox;
  }

 private:
  Properties properties;
  FoTTracker tracker;
};

ComponentRegistration registration("fot", [](const Properties& properties, std::ostream&) {
  return std::make_unique<FotAdapter>(properties);
});

}  // namespace
