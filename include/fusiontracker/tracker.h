#pragma once

// fusion-tracker: a single-object visual tracker that fuses a correlation
// filter, a colour mean-shift tracker, a flock of optical-flow trackers and a
// keypoint detector through an online hidden Markov model.
//
//   fusiontracker::Tracker tracker;
//   tracker.init(first, cv::Rect2f(x, y, w, h));
//   for (each later frame) fusiontracker::Result r = tracker.update(frame);
//
// or, as OpenCV's trackers are used:
//
//   cv::Ptr<cv::Tracker> tracker = fusiontracker::createTracker();
//   tracker->init(first, cv::Rect(x, y, w, h));
//   for (each later frame) bool found = tracker->update(frame, box);
//
// Every problem of the input (an empty frame or one of another type or size,
// a region outside the frame, update before init, an unknown setting, a
// configuration file that cannot be read) throws fusiontracker::Error and leaves the
// tracker as it was before the call. An Error from within the tracking itself
// (settings the components cannot work with) leaves it waiting for a new init.

#include <array>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/video/tracking.hpp>

#include <fusiontracker/export.h>
#include <fusiontracker/settings.h>

namespace fusiontracker {

class FUSIONTRACKER_EXPORT Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A region of a frame: four corners in pixels, x to the right and y down, in
// the order top-left, top-right, bottom-right, bottom-left. Regions of the
// flock and of the detector may be rotated.
struct FUSIONTRACKER_EXPORT Region {
  std::array<cv::Point2f, 4> corners{};

  // The upright rectangle.
  static Region fromBox(const cv::Rect2f& box);
  // Four corners in any order, named by position as the file exchange names
  // those of region.txt: the two upper ones (by y, ties in the order given)
  // are the top pair, and each pair is ordered by x.
  static Region fromCorners(const std::array<cv::Point2f, 4>& points);
  // The smallest upright rectangle that holds the four corners.
  cv::Rect2f boundingBox() const;
};

// What the model says of one of the three trackers on a frame.
struct Verdict {
  // Whether the model's most probable state holds the tracker correct.
  bool correct = false;
  // The model's probability that the tracker is correct.
  double probability = 0;
};

struct Result {
  Region region;
  // Whether the region is a verified detection, which re-positioned every
  // tracker on this frame.
  bool detection = false;
  // The flock of optical-flow trackers, the correlation filter and the colour
  // tracker. With one component alone there is no model: all three stay at
  // "not correct" with probability NaN.
  Verdict fot, kcf, asms;
  // Whether the tracker holds the object in view: a verified detection was
  // used, or the confidence is at least one half. A region that covers no
  // pixel of the frame is never present. With one component alone: whenever
  // it gives a region in the frame (the detector only when it detects).
  bool present = false;
  // The probability that the region overlaps the object by more than 0.3:
  // the model's probability that at least one tracker is correct, calibrated
  // on measured sequences (docs/library.md), or a fixed value near 1 on a
  // frame whose verified detection was used; 0 where the region covers no
  // pixel of the frame. With one component alone: 1 when present, else 0.
  double confidence = 0;
};

// The tracker's settings: a named profile, a configuration file over one, or
// values set in code over either. Copies are independent.
//
// Profiles: "default" (what Config() gives) is the best configuration
// measured so far, and may change from release to release; "specified" is
// the system exactly as designed, whose results never change.
class FUSIONTRACKER_EXPORT Config {
 public:
  // The default profile.
  Config();
  // The settings of a profile, one of profileNames(); throws Error for others.
  static Config forProfile(const std::string& name);
  static Config specified();
  // The profile the settings started from.
  const std::string& profile() const;
  static std::vector<std::string> profileNames();

  // An OpenCV file-storage document (XML or YAML) of top-level keys, read over
  // `base` (by default the default profile); a `profile` key in it starts from
  // that profile instead. Keys it does not give keep their values and are
  // noted, one line each, on `notes` when given. Throws Error when the file
  // cannot be opened or parsed, names an unknown profile or gives a value that
  // is not a number or is outside its range.
  static Config fromFile(const std::string& path, std::ostream* notes = nullptr);
  static Config fromFile(const std::string& path, const Config& base,
                         std::ostream* notes = nullptr);
  ~Config();
  Config(const Config& other);
  Config& operator=(const Config& other);

  // One setting by its file key, as a file would give it: whole-number
  // settings take the nearest whole number. Throws Error, naming the key, the
  // value and the setting's range (settings.h), for a key that is not one of
  // keys() or a value outside its range.
  Config& set(const std::string& key, double value);
  double get(const std::string& key) const;
  static std::vector<std::string> keys();

  // Every setting as a typed value.
  Settings settings() const;
  // Takes every value of `settings`; throws Error as set(key, value) does for
  // the first one outside its range, and then changes nothing.
  Config& set(const Settings& settings);

  // Runs one component alone instead of the fusion: one of componentNames(),
  // or "" for the whole tracker (the default). Throws Error for other names.
  Config& component(const std::string& name);
  const std::string& component() const;
  static std::vector<std::string> componentNames();

  // The settings themselves, opaque outside the library.
  struct Record;

 private:
  friend class Tracker;
  explicit Config(std::unique_ptr<Record> record);
  std::unique_ptr<Record> record_;
};

// One object through a sequence of frames of one size. Frames are 8-bit
// with three channels (blue first, as cv::imread gives them), one (grey) or
// four (with alpha). Trackers are independent of each other: several may run
// at once on different threads, each with the results it has alone. One
// tracker is used by one thread at a time.
class FUSIONTRACKER_EXPORT Tracker {
 public:
  // `commentary`, when given, receives the fusion's running commentary
  // (observations, model state, corrections), written only from within init
  // and update; none by default.
  explicit Tracker(const Config& config = Config(), std::ostream* commentary = nullptr);
  ~Tracker();
  // A tracker moved from is not initialized, and its init and update throw
  // Error until another tracker is assigned to it.
  Tracker(Tracker&&) noexcept;
  Tracker& operator=(Tracker&&) noexcept;
  Tracker(const Tracker&) = delete;
  Tracker& operator=(const Tracker&) = delete;

  // Starts (or starts anew) on `frame` with the object in `region`, which must
  // cover at least one whole pixel of the frame and be at most four frame
  // sides wide and high.
  void init(const cv::Mat& frame, const Region& region);
  void init(const cv::Mat& frame, const cv::Rect2f& box);
  // The object's region in the next frame, of the size of the first.
  Result update(const cv::Mat& frame);
  // The same for frames decoded reduced, as cv::imread's IMREAD_REDUCED_*
  // modes decode them: `frame` is the frame's image, no larger than
  // `frameSize`, the frame's own size, in whose pixels the regions are. The
  // tracker scales the image to the size it tracks at (the setting
  // fusion_trackedSide; a component alone tracks the image as it is).
  void init(const cv::Mat& frame, cv::Size frameSize, const Region& region);
  Result update(const cv::Mat& frame, cv::Size frameSize);
  bool initialized() const;

 private:
  struct State;
  // The state, or an Error for a tracker moved from.
  State& state() const;
  std::unique_ptr<State> state_;
};

// The whole tracker behind OpenCV's tracker interface, for code written for
// cv::TrackerCSRT and its kin: porting it changes the line that makes the
// tracker. init(frame, box) starts it; update(frame, box) returns false where
// the tracker holds the object lost (Result::present) and then leaves `box` as
// it was, as OpenCV's trackers do, and otherwise sets it to the region's
// bounding box in whole pixels (rounded as a cv::Rect2f converts to a
// cv::Rect). Bad input throws Error, as Tracker does.
FUSIONTRACKER_EXPORT cv::Ptr<cv::Tracker> createTracker(const Config& config = Config());

}  // namespace fusiontracker
