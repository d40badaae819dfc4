/*
 * Guards the tracking engine behind the public interface: frames and regions are checked before
 * they reach it, and what its init and track throw comes out as Error. An init must succeed before
 * the first update, and it fixes the frame size that each later update must give. A rejected frame
 * leaves the engine untouched, while a failure inside track discards it until the next init.
 */
#include <ostream>
#include <string>

#include <fusiontracker/tracker.h>

#include "api/config_record.h"
#include "api/engine.h"
#include "api/region_conversion.h"
#include "base/region_limits.h"

namespace fusiontracker {

namespace {

std::string sizeText(const cv::Size& size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// The image may be smaller than the frame it stands for: 960x540 passes for a 1920x1080 frame,
// 1921x1080 does not.
void checkFrame(const cv::Mat& frame, cv::Size frameSize) {
  if (frame.empty()) throw Error("the frame is empty");
  const int channels = frame.channels();
  if (frame.dims != 2 || frame.depth() != CV_8U || (channels != 1 && channels != 3 && channels != 4))
    throw Error("the frame is of type " + cv::typeToString(frame.type()) +
                "; frames are 8-bit with 1, 3 or 4 channels");
  if (frame.cols > frameSize.width || frame.rows > frameSize.height)
    throw Error("a " + sizeText(frame.size()) + " image is no reduction of a " +
                sizeText(frameSize) + " frame");
}

}  // namespace

struct Tracker::State {
  // Without a sink, commentary points at this State's own stream; moving a Tracker hands over only
  // the pointer to its State, so that address stays valid.
  State(const Config& config, std::ostream* sink)
      : config(config), commentary(sink ? sink : &silent) {}

  Config config;
  // A stream without a buffer: it formats nothing and writes nothing.
  std::ostream silent{nullptr};
  std::ostream* commentary;
  // Declared after the config and the stream it is made from, so it is destroyed before them.
  std::unique_ptr<Engine> engine;
  cv::Size frameSize;
};

Tracker::Tracker(const Config& config, std::ostream* commentary)
    : state_(std::make_unique<State>(config, commentary)) {}
// Defaulted here, where State is complete, as unique_ptr needs to delete it.
Tracker::~Tracker() = default;
Tracker::Tracker(Tracker&&) noexcept = default;
Tracker& Tracker::operator=(Tracker&&) noexcept = default;

void Tracker::init(const cv::Mat& frame, const cv::Rect2f& box) {
  init(frame, Region::fromBox(box));
}

Tracker::State& Tracker::state() const {
  if (!state_) throw Error("the tracker was moved from; assign a tracker to it before using it");
  return *state_;
}

void Tracker::init(const cv::Mat& frame, const Region& region) { init(frame, frame.size(), region); }

Result Tracker::update(const cv::Mat& frame) { return update(frame, frame.size()); }

void Tracker::init(const cv::Mat& frame, cv::Size frameSize, const Region& region) {
  State& state = this->state();
  checkFrame(frame, frameSize);
  BBox box = toBBox(region);
  if (!regionTrackable(box, frameSize))
    throw Error("the region covers no pixel of the " + sizeText(frameSize) +
                " frame or is far larger than it");
  // A new engine, so that a failed start leaves the tracker as it was.
  std::unique_ptr<Engine> engine = makeEngine(*state.config.record_, *state.commentary);
  // A second header on the caller's pixels: reassigning it leaves the caller's Mat alone, writing
  // through it does not.
  cv::Mat image = frame;
  try {
    engine->init(image, frameSize, box);
  } catch (const std::exception& e) {
    throw Error(std::string("the tracker cannot start: ") + e.what());
  }
  state.engine = std::move(engine);
  state.frameSize = frameSize;
}

Result Tracker::update(const cv::Mat& frame, cv::Size frameSize) {
  State& state = this->state();
  if (!state.engine) throw Error("update before init");
  checkFrame(frame, frameSize);
  // Compares frame sizes, not image sizes, so the reduction may differ from one update to the
  // next.
  if (frameSize != state.frameSize)
    throw Error("the frame is " + sizeText(frameSize) + " instead of " +
                sizeText(state.frameSize));
  cv::Mat image = frame;
  try {
    return state.engine->track(image, frameSize);
  } catch (const std::exception& e) {
    // Part of the components may have moved on: only a new start is sound.
    state.engine.reset();
    throw Error(std::string("tracking failed, the tracker needs a new init: ") + e.what());
  }
}

// False for a moved-from tracker too, where state() would throw.
bool Tracker::initialized() const { return state_ && state_->engine != nullptr; }

}  // namespace fusiontracker
