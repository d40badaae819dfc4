// The whole tracker behind OpenCV's tracker interface.
#include <fusiontracker/tracker.h>

namespace fusiontracker {

namespace {

class DropInTracker : public cv::Tracker {
 public:
  explicit DropInTracker(const Config& config) : tracker_(config) {}

  void init(cv::InputArray image, const cv::Rect& box) override {
    tracker_.init(image.getMat(), cv::Rect2f(box));
  }

  // On absence `box` keeps its previous value. Otherwise each of its four numbers is rounded
  // separately: x 10.6 and width 20.2 become 11 and 20. Errors from the tracker are not turned
  // into false; they reach the caller as exceptions.
  bool update(cv::InputArray image, cv::Rect& box) override {
    const Result result = tracker_.update(image.getMat());
    if (!result.present) return false;
    box = cv::Rect(result.region.boundingBox());
    return true;
  }

 private:
  fusiontracker::Tracker tracker_;
};

}  // namespace

cv::Ptr<cv::Tracker> createTracker(const Config& config) {
  return cv::makePtr<DropInTracker>(config);
}

}  // namespace fusiontracker
