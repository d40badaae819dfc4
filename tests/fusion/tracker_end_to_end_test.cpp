// The whole tracker under the file exchange, on the project's own synthetic
// sequence and, when present, on a real benchmark sequence.
#include <filesystem>

#include <gtest/gtest.h>

#include "e2e_support.h"

namespace {

const std::string tracker = TRACKER_BINARY;

TEST(TrackerEndToEnd, FollowsTheSyntheticObjectThroughScaleChangeAndOcclusion) {
  ExchangeFolder dir;
  const std::string sequence = prepareSyntheticSequence(dir, 60, 30, 4);
  ASSERT_FALSE(sequence.empty());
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
