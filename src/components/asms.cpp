// The colour mean-shift tracker alone, fed its own last region as the fusion
// core feeds it.
#include <memory>

#include "colortracker/colortracker.h"
#include "components/registry.h"

namespace {

class AsmsAdapter : public FrameTracker {
 public:
  void init(cv::Mat& image, BBox& region) override { tracker.init(image, region); }

  BBox track(cv::Mat& image) override {
    const BBox& r = tracker.currentRegion;
    tracker.track(image, r.tl.x, r.tl.y, r.br.x, r.br.y);
    return tracker.currentRegion;
  }

 private:
  ColorTracker tracker;
};

ComponentRegistration registration("asms", [](const Properties&, std::ostream&) {
  return std::make_unique<AsmsAdapter>();
});

}  // namespace
