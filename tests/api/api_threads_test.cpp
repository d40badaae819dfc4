// Two trackers on two threads at once give what each gives alone: no state is
// shared between them, in the components or in the commentary.
#include <fusiontracker/tracker.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "synthetic/synthetic_sequence.h"

namespace {

struct SequenceRun {
  std::vector<cv::Point2f> corners;
  std::string commentary;
  bool operator==(const SequenceRun& other) const {
    return corners == other.corners && commentary == other.commentary;
  }
};

constexpr int kFrames = 8;

// Frame 0 only initialises the tracker, so a run holds the corners of frames 1 to 7, one after
// another, and the whole commentary text.
SequenceRun track(const SyntheticSequence& sequence) {
  SequenceRun run;
  std::ostringstream sink;
  fusiontracker::Tracker tracker(fusiontracker::Config(), &sink);
  tracker.init(sequence.frame(0).image, sequence.frame(0).object);
  for (int i = 1; i < kFrames; ++i) {
    const fusiontracker::Result result = tracker.update(sequence.frame(i).image);
    run.corners.insert(run.corners.end(), result.region.corners.begin(), result.region.corners.end());
  }
  run.commentary = sink.str();
  return run;
}

TEST(TrackerThreads, TwoTrackersAtOnceGiveTheirRunsAlone) {
  SyntheticSpec first, second;
  first.frames = second.frames = 40;
  second.seed = 2;
  const SyntheticSequence a(first), b(second);
  const SequenceRun aloneA = track(a), aloneB = track(b);
  // The two sequences must give different runs; if they were equal, results that crossed from one
  // tracker to the other would go unnoticed.
  ASSERT_FALSE(aloneA == aloneB);

  SequenceRun togetherA, togetherB;
  // The worker writes only togetherA and this thread only togetherB, while a and b are just read,
  // so the test itself adds no data race.
  std::thread worker([&] { togetherA = track(a); });
  togetherB = track(b);
  // The join must come before the comparisons, because togetherA is complete only then.
  worker.join();
  EXPECT_TRUE(togetherA == aloneA);
  EXPECT_TRUE(togetherB == aloneB);
}

}  // namespace
