#include "base/exchange_runner.h"
#include "fusion/core.h"
#include "base/properties.h"
#include "base/vot.h"

namespace {

class FusionTracker : public FrameTracker {
 public:
  void init(cv::Mat& image, BBox& region) override { core.init(image, region, properties); }
  BBox track(cv::Mat& image) override { return core.track(image); }

 private:
  Properties properties;
  Core core;
};

}  // namespace

int main() {
  VOT vot("region.txt", "images.txt", "output.txt");
  {
    FusionTracker tracker;
    runExchange(vot, tracker);
  }
  return 0;
}
