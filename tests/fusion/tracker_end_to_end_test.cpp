// The whole tracker under the file exchange, on the project's own synthetic
// sequence and, when present, on a real benchmark sequence.
#include <filesystem>

#include <gtest/gtest.h>

#include "e2e_support.h"
#include "synthetic_sequence.h"

namespace {

const std::string tracker = TRACKER_BINARY;

TEST(TrackerEndToEnd, FollowsTheSyntheticObjectThroughScaleChangeAndOcclusion) {
  SyntheticSpec spec;
  spec.frames = 60;
  spec.occlusionStart = 30;
  spec.occlusionLength = 4;
  ExchangeFolder dir;
  const std::string sequence = dir.file("sequence");
  ASSERT_TRUE(SyntheticSequence(spec).write(sequence));
  prepareSequence(dir, sequence, spec.frames);
  std::string err = runIn(dir, tracker);
  EXPECT_EQ(err.find("exit status"), std::string::npos) << err;
  auto lines = dir.outputLines();
  ASSERT_EQ(lines.size(), 60u);
  EXPECT_GT(meanOverlap(sequence + "/groundtruth.txt", lines), 0.7);
}

TEST(TrackerEndToEnd, RealSequenceGetsOneLinePerFrame) {
  const std::string sequence = std::string(TRACKER_SEQUENCES_DIR) + "/book";
  if (!std::filesystem::exists(sequence + "/groundtruth.txt")) GTEST_SKIP() << "no " << sequence;
  ExchangeFolder dir;
  prepareSequence(dir, sequence, 175);
  std::string err = runIn(dir, tracker);
  EXPECT_EQ(err.find("exit status"), std::string::npos) << err;
  auto lines = dir.outputLines();
  ASSERT_EQ(lines.size(), 175u);
  EXPECT_GT(meanOverlap(sequence + "/groundtruth.txt", lines), 0.1);
}

}  // namespace
