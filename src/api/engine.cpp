#include "api/engine.h"

#include <cmath>
#include <limits>

#include <opencv2/imgproc.hpp>

#include "api/config_record.h"
#include "api/region_conversion.h"
#include "base/region_limits.h"
#include "components/registry.h"
#include "detector/working_scale.h"
#include "fusion/core.h"
#include "fusion/presence.h"

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

class FusionEngine : public Engine {
 public:
  // The engine keeps its own copy of the properties, so later changes to the caller's Config do
  // not reach a running tracker.
  FusionEngine(const Properties& properties, std::ostream& commentary)
      : properties(properties), core(commentary) {}

  void init(cv::Mat& frame, cv::Size frameSize, BBox& region) override {
    core.init(frame, region, properties, frameSize);
  }

  fusiontracker::Result track(cv::Mat& frame, cv::Size frameSize) override {
    fusiontracker::Result result;
    result.region = toRegion(core.track(frame, frameSize));
    result.detection = core.detectionUsed;
    result.present = core.presence.present;
    result.confidence = core.presence.confidence;
    describeState(result);
    return result;
  }

 private:
  // The verdicts and probabilities of the model's newest forward values: the
  // filtered ones on a tracking frame, the anchored state on a detection frame.
  void describeState(fusiontracker::Result& result) const {
    const TrackerModel& model = *core.model;
    const cv::Mat alpha = model.belief();
    const double total = cv::sum(alpha)[0];
    // A sum that is zero, infinite or NaN cannot be normalised; the probabilities are then
    // reported as NaN.
    const bool defined = total > 0 && std::isfinite(total);
    fusiontracker::Verdict* verdicts[3] = {&result.fot, &result.kcf, &result.asms};
    for (int k = 0; k < 3; ++k) {
      // The first tracker has the highest bit. With three trackers and eight states, fot is bit 2;
      // states 0 to 3 hold patterns 7 to 4, which all have that bit set, so their four beliefs add
      // up to its probability.
      const int bit = model.trackerCount() - 1 - k;
      verdicts[k]->correct = (model.mostProbablePattern() >> bit) & 1;
      double probability = 0;
      // State s holds the correctness pattern numStates - 1 - s.
      for (int s = 0; s < alpha.rows; ++s)
        if (((alpha.rows - 1 - s) >> bit) & 1) probability += alpha.at<double>(s);
      verdicts[k]->probability = defined ? probability / total : kNone;
    }
  }

  Properties properties;
  Core core;
};

// Components take the three-channel frames the exchange gives them.
cv::Mat threeChannels(const cv::Mat& frame) {
  // A three-channel frame is returned as it is, sharing its pixels with the caller's; the others
  // are converted into a new image.
  if (frame.channels() == 3) return frame;
  cv::Mat colour;
  cv::cvtColor(frame, colour, frame.channels() == 4 ? cv::COLOR_BGRA2BGR : cv::COLOR_GRAY2BGR);
  return colour;
}

class ComponentEngine : public Engine {
 public:
  ComponentEngine(std::unique_ptr<FrameTracker> component, bool detector)
      : component(std::move(component)), detector(detector) {}

  // A component tracks the image as it comes: regions go between the frame's
  // pixels and the image's.
  void init(cv::Mat& frame, cv::Size frameSize, BBox& region) override {
    cv::Mat image = threeChannels(frame);
    scale = WorkingScale(frameSize, image.size());
    BBox start = scale.toWorking(region);
    component->init(image, start);
  }

  fusiontracker::Result track(cv::Mat& frame, cv::Size frameSize) override {
    // An image of another size than the first's (a frame decoded whole where
    // the others were reduced) is tracked at the first one's.
    cv::Mat image = scale.toWorking(threeChannels(frame));
    fusiontracker::Result result;
    const BBox region = scale.toFrame(component->track(image));
    result.region = toRegion(region);
    result.detection = detector && !region.isNull();
    for (fusiontracker::Verdict* verdict : {&result.fot, &result.kcf, &result.asms})
      verdict->probability = kNone;
    const Presence presence =
        componentPresence(!region.isNull() && regionTrackable(region, frameSize));
    result.present = presence.present;
    result.confidence = presence.confidence;
    return result;
  }

 private:
  std::unique_ptr<FrameTracker> component;
  bool detector;
  WorkingScale scale;
};

}  // namespace

std::unique_ptr<Engine> makeEngine(const fusiontracker::Config::Record& config, std::ostream& commentary) {
  if (config.component.empty())
    return std::make_unique<FusionEngine>(config.properties, commentary);
  return std::make_unique<ComponentEngine>(
      componentRegistry().at(config.component)(config.properties, commentary),
      config.component == "detector");
}
