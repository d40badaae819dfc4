// The correlation-filter tracker alone under the file exchange.
#include <memory>

#include "base/exchange_runner.h"
#include "kcf/kcf.h"
#include "components/registry.h"

namespace {

class KcfAdapter : public FrameTracker {
 public:
  // The tracker holds the stream's address, not a copy, so the stream has to outlive the adapter.
  explicit KcfAdapter(std::ostream& commentary) { tracker.p_commentary = &commentary; }
  void init(cv::Mat& image, BBox& region) override { tracker.init(image, region); }
  BBox track(cv::Mat& image) override {
    // track runs first so that getBBox reports the state after this frame, not the previous one.
    tracker.track(image);
    return tracker.getBBox();
  }

 private:
  KCF_Tracker tracker;
};

ComponentRegistration registration("kcf", [](const Properties&, std::ostream& commentary) {
  return std::make_unique<KcfAdapter>(commentary);
});

}  // namespace
