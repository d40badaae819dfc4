// The API gives what the file exchange gives: on the synthetic sequence and on
// a shared one (when present), the regions of the stored output.txt and, with
// a sink, the stored commentary; and its verdicts are the model's own lines.
#include <fusiontracker/tracker.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "exchange_folder.h"
#include "synthetic/synthetic_sequence.h"
#include "text_files.h"

namespace {

namespace fs = std::filesystem;

const std::string kReferenceDir = TRACKER_REFERENCE_DIR;

// The first ground-truth line, read as the exchange reads region.txt.
fusiontracker::Region firstRegion(const std::string& sequence) {
  std::ifstream truth(sequence + "/groundtruth.txt");
  std::array<float, 8> n{};
  char separator;
  truth >> n[0];
  for (size_t k = 1; k < 8; ++k) truth >> separator >> n[k];
  return fusiontracker::Region::fromCorners({{{n[0], n[1]}, {n[2], n[3]}, {n[4], n[5]}, {n[6], n[7]}}});
}

// An output.txt line of the exchange.
std::string resultLine(const fusiontracker::Region& region) {
  std::ostringstream line;
  for (size_t k = 0; k < 4; ++k)
    line << (k ? "," : "") << region.corners[k].x << "," << region.corners[k].y;
  return line.str();
}

struct SequenceRun {
  std::vector<fusiontracker::Result> results;
  std::string commentary;
  // Where each frame's commentary starts; the last entry is its end.
  std::vector<size_t> frameStarts;
};

SequenceRun track(const std::string& sequence, int frames,
                  const fusiontracker::Config& config = fusiontracker::Config()) {
  SequenceRun run;
  std::ostringstream sink;
  fusiontracker::Tracker tracker(config, &sink);
  char name[32];
  for (int i = 1; i <= frames; ++i) {
    std::snprintf(name, sizeof(name), "/color/%08d.jpg", i);
    const cv::Mat frame = cv::imread(sequence + name, cv::IMREAD_COLOR);
    run.frameStarts.push_back(sink.str().size());
    if (i == 1)
      tracker.init(frame, firstRegion(sequence));
    else
      run.results.push_back(tracker.update(frame));
  }
  run.frameStarts.push_back(sink.str().size());
  run.commentary = sink.str();
  return run;
}

void expectExchangeRun(const SequenceRun& run, const std::string& reference) {
  const std::vector<std::string> output = splitLines(readFile(reference + "/output.txt"));
  ASSERT_GT(output.size(), run.results.size());
  for (size_t k = 0; k < run.results.size(); ++k)
    EXPECT_EQ(resultLine(run.results[k].region), output[k + 1]) << "frame " << k + 2;
  const std::string stdoutText = readFile(reference + "/stdout.txt");
  ASSERT_FALSE(run.commentary.empty());
  EXPECT_TRUE(stdoutText.compare(0, run.commentary.size(), run.commentary) == 0)
      << "the commentary is not where the stored standard output starts";
}

// The value after `label` on the last line of `text` that holds it.
std::string lastValue(const std::string& text, const std::string& label) {
  const size_t at = text.rfind(label);
  if (at == std::string::npos) return "";
  const size_t start = at + label.size();
  return text.substr(start, text.find('\n', start) - start);
}

TEST(ApiSequence, SyntheticSequenceGivesTheExchangeRegionsAndCommentaryOfEachProfile) {
  // A folder of this process alone: checkouts may run the suite at once.
  const ExchangeFolder folder;
  ASSERT_TRUE(SyntheticSequence(SyntheticSpec()).write(folder.path()));
  for (const std::string& profile : fusiontracker::Config::profileNames())
    expectExchangeRun(track(folder.path(), 30, fusiontracker::Config::forProfile(profile)),
                      kReferenceDir + "/" + profile + "/synthetic");
}

// Black frames hold nothing to track: the model holds every tracker wrong and
// the object is not present until it is detected again.
TEST(ApiSequence, DarkFramesAreNotPresent) {
  SyntheticSpec spec;
  spec.frames = 40;
  spec.darkStart = 20;
  spec.darkLength = 10;
  const SyntheticSequence sequence(spec);
  fusiontracker::Tracker tracker;
  tracker.init(sequence.frame(0).image, sequence.frame(0).object);
  int presentInTheDark = 0, presentAfter = 0;
  for (int i = 1; i < spec.frames; ++i) {
    const fusiontracker::Result r = tracker.update(sequence.frame(i).image);
    EXPECT_TRUE(r.present || i >= spec.darkStart) << i;
    if (i > spec.darkStart && i < spec.darkStart + spec.darkLength) presentInTheDark += r.present;
    if (i >= spec.darkStart + spec.darkLength) presentAfter += r.present;
  }
  EXPECT_EQ(presentInTheDark, 0);
  EXPECT_GT(presentAfter, 5);
}

// The first twenty frames of book hold tracking frames of several states and
// a detection.
TEST(ApiSequence, SharedSequenceVerdictsAreTheModelsLines) {
  const std::string sequence = std::string(TRACKER_SEQUENCES_DIR) + "/book";
  if (!fs::exists(sequence + "/groundtruth.txt")) GTEST_SKIP() << "no " << sequence;
  const SequenceRun run = track(sequence, 20);
  expectExchangeRun(run, kReferenceDir + "/default/book");

  int detections = 0, states = 0;
  for (size_t k = 0; k < run.results.size(); ++k) {
    const fusiontracker::Result& r = run.results[k];
    const std::string frame = run.commentary.substr(
        run.frameStarts[k + 1], run.frameStarts[k + 2] - run.frameStarts[k + 1]);
    EXPECT_EQ(r.detection, frame.find("w.r.t. detector") != std::string::npos) << k + 2;
    detections += r.detection;
    const std::string state = lastValue(frame, "Current HMM state : ");
    const std::string verdicts = {char('0' + r.fot.correct), char('0' + r.kcf.correct),
                                  char('0' + r.asms.correct)};
    EXPECT_EQ(state, verdicts) << k + 2;
    states += state != "111";
    // Marginal probabilities on a tracking frame, the detector's flags on a detection frame.
    double fot, kcf, asms;
    ASSERT_EQ(std::sscanf(lastValue(frame, "Trackers marginal prob: ").c_str(),
                          "FoT = %lf KCF = %lf ASMS = %lf", &fot, &kcf, &asms),
              3)
        << k + 2;
    EXPECT_NEAR(r.fot.probability, fot, 5e-5) << k + 2;
    EXPECT_NEAR(r.kcf.probability, kcf, 5e-5) << k + 2;
    EXPECT_NEAR(r.asms.probability, asms, 5e-5) << k + 2;
    // Present with a detection or a confidence of one half; nearly sure with a detection.
    EXPECT_EQ(r.present, r.detection || r.confidence >= 0.5) << k + 2;
    EXPECT_TRUE(!r.detection || r.confidence > 0.99) << k + 2;
    EXPECT_GE(r.confidence, 0) << k + 2;
    EXPECT_LE(r.confidence, 1 + 1e-12) << k + 2;
  }
  EXPECT_GT(detections, 0);
  EXPECT_GT(states, 0);
}

}  // namespace
