// The whole tracker under the file exchange, on the project's own synthetic
// sequence and, when present, on a real benchmark sequence.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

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
    const size_t end = record.find(']', at);
    ASSERT_TRUE(readRegionLine(record.substr(at + 10, end - at - 10), traced)) << record;
    const std::array<float, 8> a = corners(traced), b = corners(written);
    for (int c = 0; c < 8; ++c) EXPECT_NEAR(a[c], b[c], 1e-3 * (1 + std::fabs(b[c]))) << record;
  }
  EXPECT_EQ(k, lines.size());
}

// The synthetic sequence with what frame lists hold now and then: a blackout,
// a stretch of frames of another size, files that are missing, cut short or
// no image at all, and an empty line. Unusable frames are reported, every list
// line still gets its line, and the object is found again afterwards.
TEST(TrackerEndToEnd, SurvivesBlackoutResizeAndUnreadableFrames) {
  ExchangeFolder dir;
  const int frames = 60;
  const std::string sequence = prepareSyntheticSequence(dir, frames, 30, 4);
  ASSERT_FALSE(sequence.empty());
  std::vector<std::string> list;
  for (int k = 1; k <= frames; ++k) {
    char name[32];
    std::snprintf(name, sizeof(name), "/color/%08d.jpg", k);
    list.push_back(sequence + name);
  }
  const cv::Mat first = cv::imread(list[0]);
  const cv::Mat black = cv::Mat::zeros(first.size(), CV_8UC3);
  for (int k = 10; k < 14; ++k) list[k] = dir.image("black" + std::to_string(k) + ".jpg", black);
  for (int k = 20; k < 23; ++k) {
    cv::Mat half;
    cv::resize(cv::imread(list[k]), half, first.size() / 2);
    list[k] = dir.image("half" + std::to_string(k) + ".jpg", half);
  }
  const std::string jpeg = dir.read(list[36].substr(dir.path().size() + 1));
  dir.write("cut.jpg", jpeg.substr(0, jpeg.size() / 2));
  dir.write("text.jpg", "not an image\n");
  list[35] = dir.file("missing.jpg");
  list[36] = dir.file("cut.jpg");
  list[37] = dir.file("text.jpg");
  list[38] = "";
  std::string images;
  for (const auto& line : list) images += line + "\n";
  dir.write("images.txt", images);

  const std::string err = runIn(dir, tracker);
  EXPECT_EQ(err.find("exit status"), std::string::npos) << err;
  // A JPEG cut short decodes as far as it goes (frame 37), so the trackers see it.
  for (const std::string report : {"Frame 21 is 160x120 instead of 320x240", "Frame 36 is empty",
                                   "Frame 38 is empty", "Frame 39 is empty"})
    EXPECT_NE(err.find(report), std::string::npos) << report << "\n" << err;
  const auto lines = dir.outputLines();
  ASSERT_EQ(lines.size(), size_t(frames));
  for (const auto& line : lines) {
    VOTPolygon region;
    EXPECT_TRUE(readRegionLine(line, region)) << line;
  }
  const std::vector<double> overlaps = frameOverlaps(sequence + "/groundtruth.txt", lines);
  double last = 0;
  for (size_t k = overlaps.size() - 15; k < overlaps.size(); ++k) last += overlaps[k] / 15;
  EXPECT_GT(last, 0.5);
}

// A run stopped in the middle. By SIGTERM or SIGINT it ends with a message
// once the frame under way has its line; killed, it still leaves whole lines
// only. Either way the lines are those of the whole run.
TEST(TrackerEndToEnd, StoppedRunKeepsWholeLinesOfEveryFrameItFinished) {
  ExchangeFolder dir;
  const size_t frames = 60, before = 10;
  ASSERT_FALSE(prepareSyntheticSequence(dir, int(frames), 30, 4).empty());
  ASSERT_EQ(runIn(dir, tracker).find("exit status"), std::string::npos);
  const std::vector<std::string> whole = dir.outputLines();
  ASSERT_EQ(whole.size(), frames);
  for (const int signal : {SIGTERM, SIGINT, SIGKILL}) {
    std::remove(dir.file("output.txt").c_str());
    const pid_t pid = startIn(dir, tracker);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(waitForLines(dir, before)) << signal;
    const int status = signalAndReap(pid, signal);
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal << " " << status;

    const std::string output = dir.read("output.txt");
    ASSERT_FALSE(output.empty());
    EXPECT_EQ(output.back(), '\n') << signal;
    const std::vector<std::string> lines = dir.outputLines();
    EXPECT_GE(lines.size(), before) << signal;
    EXPECT_LT(lines.size(), frames) << signal;
    for (size_t k = 0; k < lines.size() && k < frames; ++k) EXPECT_EQ(lines[k], whole[k]) << k;
    const std::string err = dir.read("stderr.txt");
    if (signal != SIGKILL) {
      const std::string stopped = std::string("Stopped by ") +
                                  (signal == SIGTERM ? "SIGTERM" : "SIGINT") + " after frame " +
                                  std::to_string(lines.size()) + ";";
      EXPECT_NE(err.find(stopped), std::string::npos) << err;
    }
  }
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
