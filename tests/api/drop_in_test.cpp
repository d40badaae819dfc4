// The drop-in for OpenCV's trackers: a loop written for CSRT runs on it with
// the line that makes the tracker changed, and its answers are the rich
// API's, in whole pixels, with false where the object is not present.
#include <fusiontracker/tracker.h>

#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/tracking.hpp>

#include "synthetic/synthetic_sequence.h"

namespace {

struct Step {
  bool found;
  cv::Rect box;
};

// The loop as OpenCV's samples write it; `make` is the line a port changes.
std::vector<Step> trackingLoop(const std::function<cv::Ptr<cv::Tracker>()>& make,
                               const SyntheticSequence& sequence) {
  cv::Ptr<cv::Tracker> tracker = make();
  cv::Rect box(sequence.frame(0).object);
  tracker->init(sequence.frame(0).image, box);
  std::vector<Step> steps;
  for (int i = 1; i < sequence.size(); ++i) {
    const bool found = tracker->update(sequence.frame(i).image, box);
    steps.push_back({found, box});
  }
  return steps;
}

double overlap(const cv::Rect2f& a, const cv::Rect2f& b) {
  const double common = (a & b).area();
  return common / (a.area() + b.area() - common);
}

TEST(DropIn, ACsrtLoopPortedByOneLineFollowsTheObjectAsTheRichApiDoes) {
  SyntheticSpec spec;
  spec.frames = 40;
  spec.darkStart = 20;
  spec.darkLength = 10;
  const SyntheticSequence sequence(spec);

  const std::vector<Step> csrt =
      trackingLoop([] { return cv::Ptr<cv::Tracker>(cv::TrackerCSRT::create()); }, sequence);
  const std::vector<Step> ours = trackingLoop([] { return fusiontracker::createTracker(); }, sequence);

  fusiontracker::Tracker rich;
  rich.init(sequence.frame(0).image, sequence.frame(0).object);
  cv::Rect previous(sequence.frame(0).object);
  int lost = 0, followedByBoth = 0, foundAgain = 0;
  for (size_t k = 0; k < ours.size(); ++k) {
    const int i = int(k) + 1;
    const fusiontracker::Result result = rich.update(sequence.frame(i).image);
    EXPECT_EQ(ours[k].found, result.present) << i;
    // A lost object leaves the box as it was, as OpenCV's trackers do.
    const cv::Rect expected = result.present ? cv::Rect(result.region.boundingBox()) : previous;
    EXPECT_EQ(ours[k].box, expected) << i;
    previous = ours[k].box;
    lost += !ours[k].found;
    const cv::Rect2f truth = sequence.frame(i).object;
    if (i < spec.darkStart)
      followedByBoth += csrt[k].found && ours[k].found && overlap(csrt[k].box, truth) > 0.5 &&
                        overlap(ours[k].box, truth) > 0.5;
    if (i >= spec.darkStart + spec.darkLength)
      foundAgain += ours[k].found && overlap(ours[k].box, truth) > 0.5;
  }
  EXPECT_EQ(followedByBoth, spec.darkStart - 1);
  EXPECT_GE(lost, spec.darkLength - 1);
  EXPECT_GT(foundAgain, spec.darkLength / 2);
}

TEST(DropIn, BadCallsThrowTheLibrarysError) {
  const SyntheticSequence sequence{SyntheticSpec()};
  cv::Ptr<cv::Tracker> tracker = fusiontracker::createTracker(fusiontracker::Config::specified());
  cv::Rect box(10, 10, 20, 20);
  EXPECT_THROW(tracker->update(sequence.frame(0).image, box), fusiontracker::Error);
  EXPECT_THROW(tracker->init(cv::Mat(), box), fusiontracker::Error);
  EXPECT_THROW(tracker->init(sequence.frame(0).image, cv::Rect(1000, 1000, 5, 5)),
               fusiontracker::Error);
  EXPECT_EQ(box, cv::Rect(10, 10, 20, 20));
}

}  // namespace
