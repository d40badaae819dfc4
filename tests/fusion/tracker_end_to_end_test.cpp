// The whole tracker under the file exchange, on the project's own synthetic
// sequence and, when present, on a real benchmark sequence.
#include <array>
#include <cmath>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "base/region_line.h"
#include "e2e_support.h"

namespace {

const std::string tracker = TRACKER_BINARY;

std::array<float, 8> corners(const VOTPolygon& p) {
  return {p.x1, p.y1, p.x2, p.y2, p.x3, p.y3, p.x4, p.y4};
}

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

TEST(TrackerEndToEnd, TraceRecordsEveryFrameAndChangesNoOutput) {
  ExchangeFolder dir;
  ASSERT_FALSE(prepareSyntheticSequence(dir, 20, 12, 3).empty());
  runIn(dir, tracker);
  const std::string output = dir.read("output.txt"), log = dir.read("stdout.txt");
  runIn(dir, "TRACKER_TRACE=trace.jsonl " + tracker);
  EXPECT_EQ(dir.read("output.txt"), output);
  EXPECT_EQ(dir.read("stdout.txt"), log);

  // One record per output line, the first the start, each with the line's region.
  std::istringstream trace(dir.read("trace.jsonl"));
  const std::vector<std::string> lines = dir.outputLines();
  size_t k = 0;
  for (std::string record; std::getline(trace, record); ++k) {
    ASSERT_LT(k, lines.size());
    EXPECT_EQ(record.find("{\"frame\":" + std::to_string(k) + ",\"kind\":\""), 0u) << record;
    EXPECT_EQ(record.find("\"kind\":\"start\"") != std::string::npos, k == 0) << record;
    VOTPolygon written, traced;
    ASSERT_TRUE(readRegionLine(lines[k], written));
    const size_t at = record.rfind("\"output\":[");
    ASSERT_NE(at, std::string::npos) << record;
    ASSERT_TRUE(readRegionLine(record.substr(at + 10), traced)) << record;
    const std::array<float, 8> a = corners(traced), b = corners(written);
    for (int c = 0; c < 8; ++c) EXPECT_NEAR(a[c], b[c], 1e-3 * (1 + std::fabs(b[c]))) << record;
  }
  EXPECT_EQ(k, lines.size());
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
