// The tracker's results are a contract: on the synthetic sequence and on every
// real sequence present, output.txt and the commentary on standard output are
// byte for byte the stored reference. Work meant to change results updates the
// reference in the same commit, with UPDATE_REFERENCE_OUTPUTS=1 set for a run
// of this test.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "e2e_support.h"
#include "synthetic/synthetic_sequence.h"
#include "text_files.h"

namespace {

namespace fs = std::filesystem;

const std::string kReferenceDir = TRACKER_REFERENCE_DIR;

int lineCount(const std::string& path) {
  std::ifstream in(path);
  int n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

// The first line where two texts differ, 1-based, shown with both versions.
std::string firstDifference(const std::string& expected, const std::string& actual) {
  std::istringstream a(expected), b(actual);
  std::string la, lb;
  for (int line = 1;; ++line) {
    const bool moreA = bool(std::getline(a, la)), moreB = bool(std::getline(b, lb));
    if (!moreA && !moreB) return "no line differs (line endings?)";
    if (!moreA || !moreB || la != lb)
      return "line " + std::to_string(line) + ": expected \"" + (moreA ? la : "<end>") +
             "\", got \"" + (moreB ? lb : "<end>") + "\"";
  }
}

void expectReference(const ExchangeFolder& dir, const std::string& name) {
  const std::string stored = kReferenceDir + "/" + name;
  for (const char* file : {"output.txt", "stdout.txt"}) {
    const std::string actual = dir.read(file);
    if (std::getenv("UPDATE_REFERENCE_OUTPUTS")) {
      fs::create_directories(stored);
      std::ofstream(stored + "/" + file, std::ios::binary) << actual;
      continue;
    }
    const std::string expected = readFile(stored + "/" + file);
    ASSERT_FALSE(expected.empty()) << "no reference " << stored << "/" << file;
    EXPECT_TRUE(actual == expected) << name << "/" << file << ", "
                                    << firstDifference(expected, actual);
  }
}

TEST(TrackerReference, SyntheticSequence) {
  ExchangeFolder dir;
  const SyntheticSpec spec;
  ASSERT_FALSE(prepareSyntheticSequence(dir, spec.frames, spec.occlusionStart,
                                        spec.occlusionLength).empty());
  const std::string err = runIn(dir, TRACKER_BINARY);
  EXPECT_EQ(err.find("exit status"), std::string::npos) << err;
  expectReference(dir, "synthetic");
}

class RealSequenceReference : public ::testing::TestWithParam<const char*> {};

TEST_P(RealSequenceReference, WholeSequence) {
  const std::string sequence = std::string(TRACKER_SEQUENCES_DIR) + "/" + GetParam();
  if (!fs::exists(sequence + "/groundtruth.txt")) GTEST_SKIP() << "no " << sequence;
  ExchangeFolder dir;
  prepareSequence(dir, sequence, lineCount(sequence + "/groundtruth.txt"));
  const std::string err = runIn(dir, TRACKER_BINARY);
  EXPECT_EQ(err.find("exit status"), std::string::npos) << err;
  expectReference(dir, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Shared, RealSequenceReference,
                         ::testing::Values("ball1", "book", "tiger", "traffic"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
