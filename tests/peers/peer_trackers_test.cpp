#include "peers/peer_trackers.h"

#include <gtest/gtest.h>

#include "synthetic/synthetic_sequence.h"

namespace {

BBox boxOf(const cv::Rect2f& r) {
  BBox box;
  box.tl = {r.x, r.y};
  box.tr = {r.x + r.width, r.y};
  box.bl = {r.x, r.y + r.height};
  box.br = {r.x + r.width, r.y + r.height};
  return box;
}

// Some OpenCV trackers draw from OpenCV's global generator: start it as a fresh
// peer-tracker process does, whatever ran before.
void startAsFreshProcess() { cv::theRNG() = cv::RNG(); }

class PeerFollowsMovingObject : public testing::TestWithParam<std::string> {};

TEST_P(PeerFollowsMovingObject, StaysOnTheObjectForTenFrames) {
  startAsFreshProcess();
  SyntheticSpec spec;
  spec.width = 200;
  spec.height = 150;
  spec.objectWidth = 40;
  spec.objectHeight = 30;
  const SyntheticSequence sequence(spec);
  std::unique_ptr<FrameTracker> tracker = makePeerTracker(GetParam());
  ASSERT_TRUE(tracker);

  SyntheticFrame first = sequence.frame(0);
  BBox initial = boxOf(first.object);
  tracker->init(first.image, initial);
  for (int k = 1; k <= 10; ++k) {
    SyntheticFrame frame = sequence.frame(k);
    BBox found = tracker->track(frame.image);
    BBox truth = boxOf(frame.object);
    EXPECT_GT(found.overlapGeneral(truth), 0.3) << "frame " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryPeer, PeerFollowsMovingObject,
                         testing::ValuesIn(peerTrackerNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// OpenCV's Boosting crashes on some boxes of fractional size, as in
// benchmark ground truth; this one is from a real sequence.
TEST(PeerTrackers, BoostingTakesBoxOfFractionalSize) {
  SyntheticSpec spec;
  spec.width = 200;
  spec.height = 150;
  const SyntheticSequence sequence(spec);
  startAsFreshProcess();
  std::unique_ptr<FrameTracker> tracker = makePeerTracker("boosting");
  SyntheticFrame first = sequence.frame(0);
  BBox initial = boxOf({62.1f, 37.07f, 31.69f, 67.92f});
  tracker->init(first.image, initial);
  SyntheticFrame next = sequence.frame(1);
  BBox found = tracker->track(next.image);
  EXPECT_GT(found.overlapGeneral(initial), 0.3);
}

TEST(PeerTrackers, CorrelationFilterAndUnknownNamesAreNotPeers) {
  for (const char* name : {"kcf", "KCF", "", "CSRT", "goturn"})
    EXPECT_FALSE(makePeerTracker(name)) << name;
}

}  // namespace
