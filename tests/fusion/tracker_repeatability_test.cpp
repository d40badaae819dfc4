// A short run of the whole tracker, twice: the worker thread and the
// detector's threads must not make the result depend on timing. The thread
// sanitizer build runs this one.
#include <gtest/gtest.h>

#include "e2e_support.h"
#include "synthetic_sequence.h"

namespace {

TEST(TrackerRepeatability, TwoRunsGiveIdenticalOutputAndLog) {
  SyntheticSpec spec;
  spec.frames = 10;
  spec.occlusionStart = 5;
  spec.occlusionLength = 2;
  ExchangeFolder dir;
  const std::string sequence = dir.file("sequence");
  ASSERT_TRUE(SyntheticSequence(spec).write(sequence));
  prepareSequence(dir, sequence, spec.frames);

  std::string err = runIn(dir, TRACKER_BINARY);
  EXPECT_EQ(err.find("exit status"), std::string::npos) << err;
  const std::string output = dir.read("output.txt"), log = dir.read("stdout.txt");
  EXPECT_EQ(dir.outputLines().size(), 10u);
  EXPECT_NE(log.find("Current HMM state : "), std::string::npos);

  err = runIn(dir, TRACKER_BINARY);
  EXPECT_EQ(err.find("exit status"), std::string::npos) << err;
  EXPECT_EQ(dir.read("output.txt"), output);
  EXPECT_EQ(dir.read("stdout.txt"), log);
}

}  // namespace
