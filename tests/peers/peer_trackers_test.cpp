#include "peers/peer_trackers.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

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

// A small sequence with an object every peer can follow.
SyntheticSpec smallSpec() {
  SyntheticSpec spec;
  spec.width = 200;
  spec.height = 150;
  spec.objectWidth = 40;
  spec.objectHeight = 30;
  return spec;
}

class PeerFollowsMovingObject : public testing::TestWithParam<std::string> {};

TEST_P(PeerFollowsMovingObject, StaysOnTheObjectForTenFrames) {
  startAsFreshProcess();
  const SyntheticSequence sequence(smallSpec());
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

// CSRT loses the object in the dark frames and says so; the trace has one
// record a frame, and its presence is the tracker's confidence.
TEST(PeerTrackers, TraceSaysOnEveryFrameWhetherThePeerHoldsTheObject) {
  SyntheticSpec spec = smallSpec();
  spec.frames = 30;
  spec.darkStart = 10;
  spec.darkLength = 8;
  const SyntheticSequence sequence(spec);
  // Of this process alone: other checkouts may run the same test at once.
  const std::string file = testing::TempDir() + "peer_trace_" + std::to_string(getpid()) + ".jsonl";
  startAsFreshProcess();
  std::vector<std::string> expected = {"{\"frame\":0,\"kind\":\"start\",\"present\":true,\"confidence\":1}"};
  {
    std::unique_ptr<FrameTracker> tracker = makePeerTracker("csrt", file);
    SyntheticFrame first = sequence.frame(0);
    BBox initial = boxOf(first.object);
    tracker->init(first.image, initial);
    for (int k = 1; k < sequence.size(); ++k) {
      SyntheticFrame frame = sequence.frame(k);
      tracker->track(frame.image);
      const bool present = tracker->confidence() == 1.0;
      EXPECT_TRUE(present || tracker->confidence() == 0.0) << "frame " << k;
      expected.push_back("{\"frame\":" + std::to_string(k) + ",\"kind\":\"tracking\",\"present\":" +
                         (present ? "true,\"confidence\":1}" : "false,\"confidence\":0}"));
    }
  }
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::remove(file.c_str());
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(expected[5].find("false"), std::string::npos) << "present before the dark frames";
  bool lost = false;
  for (const std::string& line : expected) lost = lost || line.find("false") != std::string::npos;
  EXPECT_TRUE(lost) << "CSRT never reported the object lost";
}

TEST(PeerTrackers, CorrelationFilterAndUnknownNamesAreNotPeers) {
  for (const char* name : {"kcf", "KCF", "", "CSRT", "goturn"})
    EXPECT_FALSE(makePeerTracker(name)) << name;
}

}  // namespace
