/*
 * Checks the JSON lines that a fusion trace writes, one record per call of start, unusable or
 * frame, numbered from 0 in call order. The fixture supplies an initialised three-tracker model,
 * regions and observations, and the tests set the model's state and the frame's decision by hand.
 * Each trace lives in its own scope, so it is destroyed before the file is read back and compared
 * as text.
 */
#include "fusion/trace.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "exchange_folder.h"
#include "hmm/hmm.h"
#include "text_files.h"

namespace {

// The corners go row by row, top then bottom, while the trace writes them around the outline:
// box(0, 0) appears as 0,0,20,0,20,10,0,10.
BBox box(float x, float y, float w = 20, float h = 10) {
  return BBox{{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}};
}

class TraceOfFrames : public ::testing::Test {
 protected:
  // The model prints its matrices during init, and the capture keeps them out of the test's own
  // output.
  void SetUp() override {
    ::testing::internal::CaptureStdout();
    Properties properties;
    model.init(3, 3, properties);
    ::testing::internal::GetCapturedStdout();
  }
  std::string written() const { return folder.read("trace.jsonl"); }

  ExchangeFolder folder;
  HMMclass model;
  // The empty first region is the detection, which the trace writes as null; the three trackers'
  // regions follow.
  const std::vector<BBox> regions{BBox{}, box(0, 0), box(1, 0), box(50, 50)};
  // JSON has no NaN, so the second value must come out as null.
  const std::vector<double> observations{0.5, NAN, 1, 0, 0, 0, 0.25, 0.5, 0.75};
};

TEST_F(TraceOfFrames, OneObjectPerFrameWithNullsForWhatIsNotThere) {
  {
    FusionTrace trace(folder.file("trace.jsonl"));
    ASSERT_TRUE(trace.on());
    trace.start(box(0, 0));
    trace.unusable(box(0, 0));
    // The highest bit is the first tracker, so 0b110 is written as [1,1,0].
    model.currentState = 0b110;
    const FrameDecision decision{FrameDecision::Detection::none, 0b110, -1};
    trace.frame(regions, observations, model, decision, box(0.5f, 0), box(0.5f, 0),
                {true, 0.875});
  }
  const std::vector<std::string> records = splitLines(written());
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], "{\"frame\":0,\"kind\":\"start\",\"output\":[0,0,20,0,20,10,0,10],"
                        "\"present\":true,\"confidence\":1}");
  EXPECT_EQ(records[1], "{\"frame\":1,\"kind\":\"unusable\",\"output\":[0,0,20,0,20,10,0,10],"
                        "\"present\":false,\"confidence\":0}");
  const std::string& frame = records[2];
  for (const char* part :
       {"\"frame\":2,\"kind\":\"tracking\",\"detection\":null,\"detection_use\":\"none\"",
        "\"observations\":[0.5,null,1,0,0,0,0.25,0.5,0.75]", "\"state\":[1,1,0]",
        "\"output_from\":\"state\",\"output_trackers\":[1,1,0]",
        "\"output\":[0.5,0,20.5,0,20.5,10,0.5,10],\"present\":true,\"confidence\":0.875}"})
    EXPECT_NE(frame.find(part), std::string::npos) << part << " in " << frame;
  EXPECT_EQ(frame.find("transitions"), std::string::npos);
}

TEST_F(TraceOfFrames, NamesWhereTheOutputCameFrom) {
  struct Case {
    FrameDecision decision;
    int state;
    bool fusedKept;
    const char* expected;
  };
  using Use = FrameDecision::Detection;
  // A used detection names itself as the source, and an empty fused region means the previous
  // output was kept. Otherwise a nonzero model state gives "state"; with state 0 the decision's
  // last field tells "marginal" from "agreement", where it is -1.
  const Case cases[] = {
      {{Use::skipped, 0b011, -1}, 0b011, true, "\"output_from\":\"state\""},
      {{Use::none, 0b110, -1}, 0b000, true, "\"output_from\":\"agreement\""},
      {{Use::none, 0b001, 3}, 0b000, true, "\"output_from\":\"marginal\""},
      {{Use::none, 0b000, -1}, 0b000, false, "\"output_from\":\"previous\""},
      {{Use::used, 0b101, -1}, 0b101, true, "\"verified\":[1,0,1],\"output_from\":\"detection\""},
  };
  {
    FusionTrace trace(folder.file("trace.jsonl"));
    for (const Case& c : cases) {
      model.currentState = c.state;
      trace.frame(regions, observations, model, c.decision, c.fusedKept ? box(1, 1) : BBox{},
                  box(1, 1), Presence{});
    }
  }
  const std::vector<std::string> records = splitLines(written());
  ASSERT_EQ(records.size(), std::size(cases));
  for (size_t k = 0; k < records.size(); ++k)
    EXPECT_NE(records[k].find(cases[k].expected), std::string::npos) << records[k];
  // Only a detection frame carries the model's parameters after its re-estimation.
  EXPECT_NE(records.back().find("\"transitions\":[[0.7650273,"), std::string::npos);
  // The model has only been initialised, so the pairs start with the initial (2, 1), and the
  // transition checked above is 0.98 / 1.281 from the first row.
  EXPECT_NE(records.back().find("\"beta\":[[2,1],"), std::string::npos);
  EXPECT_NE(records[2].find("\"detection_use\":\"none\""), std::string::npos);
  EXPECT_NE(records[0].find("\"detection_use\":\"skipped\""), std::string::npos);
}

TEST_F(TraceOfFrames, ALaterCoreOfTheSameProcessContinuesTheFile) {
  // The first trace replaces this line and the second appends to the first one's records, which
  // leaves four. Each trace counts its frames from 0 again, so the two halves are equal.
  folder.write("trace.jsonl", "left from an earlier run\n");
  for (int session = 0; session < 2; ++session) {
    FusionTrace trace(folder.file("trace.jsonl"));
    trace.start(box(0, 0));
    trace.unusable(box(0, 0));
  }
  const std::vector<std::string> records = splitLines(written());
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[2], records[0]);
  EXPECT_EQ(records[3], records[1]);
}

TEST(Trace, AFileThatCannotBeWrittenLeavesTheTraceOffWithOneMessage) {
  ::testing::internal::CaptureStderr();
  // The folder does not exist, so opening fails; the trace must then stay usable as an object
  // whose calls write nothing.
  FusionTrace trace("/nonexistent-folder/trace.jsonl");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(trace.on());
  EXPECT_EQ(splitLines(err).size(), 1u) << err;
  trace.start(box(0, 0));  // does nothing
}

}  // namespace
