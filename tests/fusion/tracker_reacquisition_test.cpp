// Finding the object again: the whole tracker on synthetic sequences where the
// object leaves the view and comes back, or the view goes dark for a while.
// Once the object can be seen again, the tracker must be back on it within
// fifteen frames.
#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "e2e_support.h"

namespace {

constexpr double onTheObject = 0.3;
constexpr int framesAllowed = 15;

struct Absence {
  const char* name;
  SyntheticSpec spec;
  int returns;  // 0-based: the first frame that shows the object again
};

SyntheticSpec leavesTheView() {
  SyntheticSpec spec;
  spec.frames = 60;
  spec.occlusionLength = 0;
  spec.leaveStart = 20;
  spec.leaveLength = 10;
  return spec;
}

SyntheticSpec goesDark() {
  SyntheticSpec spec;
  spec.frames = 60;
  spec.occlusionLength = 0;
  spec.darkStart = 20;
  spec.darkLength = 10;
  return spec;
}

// What the trace says of the fusion's use of detections on the given frames.
std::string detectionsOn(const std::string& trace, int from, int to) {
  std::istringstream records(trace);
  std::ostringstream said;
  int frame = 0;
  for (std::string record; std::getline(records, record); ++frame) {
    if (frame < from || frame > to) continue;
    const size_t at = record.find("\"detection_use\":\"");
    said << " " << frame + 1 << ":"
         << (at == std::string::npos ? "-" : record.substr(at + 17, record.find('"', at + 17) - at - 17));
  }
  return said.str();
}

class Reacquisition : public ::testing::TestWithParam<Absence> {};

TEST_P(Reacquisition, BackOnTheObjectWithinFifteenFramesOfItsReturn) {
  const Absence& absence = GetParam();
  ExchangeFolder dir;
  const std::string sequence = prepareSyntheticSequence(dir, absence.spec);
  ASSERT_FALSE(sequence.empty());
  runIn(dir, "TRACKER_TRACE=trace.jsonl " + std::string(TRACKER_BINARY));
  const std::vector<double> overlaps = frameOverlaps(sequence + "/groundtruth.txt", dir.outputLines());
  ASSERT_EQ(int(overlaps.size()), absence.spec.frames);

  int back = -1;
  for (int k = absence.returns; k < int(overlaps.size()) && back < 0; ++k)
    if (overlaps[k] > onTheObject) back = k - absence.returns;
  RecordProperty("frames_until_back", back);
  std::cout << absence.name << ": back on the object " << back << " frames after its return\n";
  EXPECT_GE(back, 0) << "never back; detection use per frame:"
                     << detectionsOn(dir.read("trace.jsonl"), absence.returns, absence.spec.frames - 1);
  EXPECT_LE(back, framesAllowed) << "detection use per frame:"
                                 << detectionsOn(dir.read("trace.jsonl"), absence.returns,
                                                 absence.returns + framesAllowed);
}

INSTANTIATE_TEST_SUITE_P(
    Absences, Reacquisition,
    ::testing::Values(Absence{"LeavesTheView", leavesTheView(), 30}, Absence{"GoesDark", goesDark(), 30}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
