// The tracker's results are a contract: on the synthetic sequence and on every
// real sequence present, output.txt and the commentary on standard output are
// byte for byte the stored reference of each profile. The profile "specified"
// is the system as designed and its references never move; work meant to
// change the default's results updates its references in a commit of their
// own, with UPDATE_REFERENCE_OUTPUTS=1 set for a run of this test. Only
// UPDATE_REFERENCE_OUTPUTS=specified rewrites the specified profile's.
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

struct ProfileRun {
  const char* name;
  // The default runs as users run the tracker, without an option.
  const char* options;
};

void PrintTo(const ProfileRun& run, std::ostream* out) { *out << run.name; }

const ProfileRun kProfiles[] = {{"default", ""}, {"specified", " --profile specified"}};

// Whether this run rewrites the references of `profile` instead of checking them.
bool rewrites(const std::string& profile) {
  const char* update = std::getenv("UPDATE_REFERENCE_OUTPUTS");
  if (!update || !*update) return false;
  return (std::string(update) == "specified") == (profile == "specified");
}

void expectReference(const ExchangeFolder& dir, const std::string& profile,
                     const std::string& name) {
  const std::string stored = kReferenceDir + "/" + profile + "/" + name;
  for (const char* file : {"output.txt", "stdout.txt"}) {
    const std::string actual = dir.read(file);
    if (rewrites(profile)) {
      fs::create_directories(stored);
      std::ofstream(stored + "/" + file, std::ios::binary) << actual;
      continue;
    }
    const std::string expected = readFile(stored + "/" + file);
    ASSERT_FALSE(expected.empty()) << "no reference " << stored << "/" << file;
    EXPECT_TRUE(actual == expected) << profile << "/" << name << "/" << file << ", "
                                    << firstDifference(expected, actual);
  }
}

class SyntheticReference : public ::testing::TestWithParam<ProfileRun> {};

TEST_P(SyntheticReference, WholeSequence) {
  ExchangeFolder dir;
  const SyntheticSpec spec;
  ASSERT_FALSE(prepareSyntheticSequence(dir, spec.frames, spec.occlusionStart,
                                        spec.occlusionLength).empty());
  const std::string err = runIn(dir, TRACKER_BINARY + std::string(GetParam().options));
  EXPECT_EQ(err.find("exit status"), std::string::npos) << err;
  expectReference(dir, GetParam().name, "synthetic");
}

INSTANTIATE_TEST_SUITE_P(Profiles, SyntheticReference, ::testing::ValuesIn(kProfiles),
                         [](const auto& info) { return std::string(info.param.name); });

class RealSequenceReference
    : public ::testing::TestWithParam<std::tuple<ProfileRun, std::string>> {};

TEST_P(RealSequenceReference, WholeSequence) {
  const auto& [profile, name] = GetParam();
  const std::string sequence = std::string(TRACKER_SEQUENCES_DIR) + "/" + name;
  if (!fs::exists(sequence + "/groundtruth.txt")) GTEST_SKIP() << "no " << sequence;
  ExchangeFolder dir;
  prepareSequence(dir, sequence, lineCount(sequence + "/groundtruth.txt"));
  const std::string err = runIn(dir, TRACKER_BINARY + std::string(profile.options));
  EXPECT_EQ(err.find("exit status"), std::string::npos) << err;
  expectReference(dir, profile.name, name);
}

INSTANTIATE_TEST_SUITE_P(Shared, RealSequenceReference,
                         ::testing::Combine(::testing::ValuesIn(kProfiles),
                                            ::testing::Values<std::string>("ball1", "book", "tiger",
                                                                            "traffic")),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param);
                         });

}  // namespace
