// The detector alone: every frame's accepted detection, or a null region.
#include <memory>

#include "detector/detector.h"
#include "components/registry.h"

namespace {

class DetectorAdapter : public FrameTracker {
 public:
  // The detector keeps only the stream's address, so the stream must outlive this adapter.
  explicit DetectorAdapter(std::ostream& commentary) { detector.commentary = &commentary; }
  void init(cv::Mat& image, BBox& region) override { detector.init(image, region, 5.0); }

  BBox track(cv::Mat& image) override {
    // Must run before detectObject, which matches the keypoints and descriptors this call extracts
    // and maps its result back with the scale set here.
    detector.preprocessFrame(image);
    return detector.detectObject();
  }

 private:
  Detector detector;
};

ComponentRegistration registration("detector", [](const Properties&, std::ostream& commentary) {
  return std::make_unique<DetectorAdapter>(commentary);
});

}  // namespace
