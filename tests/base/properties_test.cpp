/*
 * Checks how settings get from a configuration file into the properties record and what is
 * reported on the way. The fixture writes temporary files, loads them and keeps the text printed
 * to stdout, so that tests can compare values and log together. Loading through the constructor
 * reports trouble on stderr and goes on with defaults, while readFile returns a status and hands
 * back the reason. Accepted, refused and malformed files are covered in YAML, XML and JSON,
 * followed by the profiles and the built-in values.
 */
#include "base/properties.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

class PropertiesFile : public ::testing::Test {
 protected:
  // Writing the same name again replaces the earlier file, so loops can reuse it. The unnamed
  // stream closes at the end of its statement, which puts the text on disk before the path is
  // returned.
  std::string write(const std::string& name, const std::string& text) {
    std::string path = ::testing::TempDir() + name;
    std::ofstream(path) << text;
    paths.push_back(path);
    return path;
  }
  // Loads `path`; what loading printed lands in `log`.
  Properties load(const std::string& path) {
    ::testing::internal::CaptureStdout();
    // The constructor itself reads the file and prints the notes, so the capture has to be around
    // it.
    Properties p(path);
    log = ::testing::internal::GetCapturedStdout();
    return p;
  }
  // A path written several times is listed several times; removing it again just fails, and the
  // result is ignored.
  void TearDown() override {
    for (const auto& p : paths) std::remove(p.c_str());
  }
  std::vector<std::string> paths;
  std::string log;
};

// Counts occurrences of the needle rather than lines; the two agree here because the message
// searched for stands once in a line.
int countLines(const std::string& text, const std::string& needle) {
  int n = 0;
  for (size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1))
    ++n;
  return n;
}

TEST_F(PropertiesFile, YamlValuesOverrideDefaultsWithFileConversions) {
  std::string path = write("props.yml",
                           "%YAML:1.0\n"
                           "fot_klt_winSize: 2.6\n"
                           "fot_klt_eps: 5\n"
                           "fot_nhThr: 0.25\n"
                           "hmm_learningWin: 42\n");
  Properties p = load(path);
  // A fraction given to a whole-number setting is rounded, not cut off: 2.6 becomes 3. The whole
  // number 5 is taken as 5.0 by a setting that holds a double.
  EXPECT_EQ(p.fot_klt_winSize, 3);
  EXPECT_EQ(p.fot_klt_eps, 5.0);
  EXPECT_EQ(p.fot_nhThr, 0.25);
  EXPECT_EQ(p.hmm_learningWin, 42);
  // A key missing from the file keeps its default.
  EXPECT_EQ(p.fot_predictorType, 22);
  // Seventeen keys are reported when absent, and this file gives four of them, so 13 lines remain.
  EXPECT_EQ(countLines(log, "not specified in file."), 17 - 4);
  EXPECT_NE(log.find("Parameter \"fot_klt_count\" not specified in file.\n"), std::string::npos);
}

// A value that is not a number, or is outside its setting's range, refuses the
// whole file with one line that names the key, the value and the range.
TEST_F(PropertiesFile, ValuesThatAreNoNumbersOrOutOfRangeRefuseTheFile) {
  struct Case {
    const char* line;
    const char* why;
  };
  // Whole-number settings are checked after rounding, which is why 2.4 is reported as 2 and
  // refused below the minimum of 3. The message shows the value in that rounded form, but a quoted
  // number is text and is refused even if its digits are in range.
  const Case cases[] = {
      {"fot_numberOfLocalTrackers: abc",
       "fot_numberOfLocalTrackers is \"abc\"; it takes whole numbers from 1 to 10000"},
      {"fot_numberOfLocalTrackers: 100000000",
       "fot_numberOfLocalTrackers is 100000000; it takes whole numbers from 1 to 10000"},
      {"fot_klt_winSize: 0", "fot_klt_winSize is 0; it takes whole numbers from 3 to 255"},
      {"fot_klt_winSize: -3", "fot_klt_winSize is -3; it takes whole numbers from 3 to 255"},
      {"fot_klt_winSize: 2.4", "fot_klt_winSize is 2; it takes whole numbers from 3 to 255"},
      {"fot_klt_winSize: 1e20", "fot_klt_winSize is 1e+20; it takes whole numbers from 3 to 255"},
      {"fot_klt_eps: \"0.03\"", "fot_klt_eps is \"0.03\"; it takes numbers from 0 to 10"},
      {"fot_ransac_prob: 1.5", "fot_ransac_prob is 1.5; it takes numbers from 0 to 1"},
      {"fot_ransac_thrSquare: -1", "fot_ransac_thrSquare is -1; it takes numbers from 0 up"},
      {"fot_ransac_thrSquare: .inf", "fot_ransac_thrSquare is inf; it takes numbers from 0 up"},
      {"fot_nhThr: .nan", "fot_nhThr is nan; it takes numbers from 0 to 1"},
      {"fot_markovThr: [1, 2]", "fot_markovThr is not a number; it takes numbers from 0 to 1"},
      {"hmm_skipAllWrongAnchors: 2", "hmm_skipAllWrongAnchors is 2; it takes 0 or 1"},
      {"hmm_learningWin: 3e9",
       "hmm_learningWin is 3000000000; it takes whole numbers from -2147483648 to 2147483647"},
      {"detector_workingSide: -1",
       "detector_workingSide is -1; it takes whole numbers from 0 to 2147483647"},
      // Whole numbers beyond 32 bits, which OpenCV's reader wraps (4294967360
      // into 64), are seen as what they are.
      {"fot_numberOfLocalTrackers: 4294967360",
       "fot_numberOfLocalTrackers is 4294967360; it takes whole numbers from 1 to 10000"},
      {"fot_klt_eps: -4294967295", "fot_klt_eps is -4294967295; it takes numbers from 0 to 10"},
      {"fot_klt_maxLevel: 99999999999999999999",
       "fot_klt_maxLevel is 1e+20; it takes whole numbers from 0 to 30"},
  };
  for (const Case& c : cases) {
    // A valid count of 7 stands before the bad line, to see whether a refused file leaves part of
    // itself behind.
    const std::string path = write("refused.yml", "%YAML:1.0\nfot_klt_count: 7\n" +
                                                      std::string(c.line) + "\n");
    Properties p;
    std::string why;
    std::ostringstream notes;
    EXPECT_EQ(p.readFile(path, notes, &why), Properties::FileRead::refused) << c.line;
    EXPECT_EQ(why, c.why) << c.line;
    // Still the default of 20: a refusal applies nothing, not even the good values read ahead of
    // the bad one.
    EXPECT_EQ(p.fot_klt_count, 20) << c.line;
  }
}

TEST_F(PropertiesFile, XmlIsReadToo) {
  std::string path = write("props.xml",
                           "<?xml version=\"1.0\"?>\n<opencv_storage>\n"
                           "<fot_numberOfLocalTrackers>64</fot_numberOfLocalTrackers>\n"
                           "<fot_ransac_prob>0.5</fot_ransac_prob>\n"
                           "</opencv_storage>\n");
  Properties p = load(path);
  EXPECT_EQ(p.fot_numberOfLocalTrackers, 64);
  EXPECT_EQ(p.fot_ransac_prob, 0.5);
}

// OpenCV's XML and JSON readers wrap whole numbers beyond 32 bits as its YAML
// reader does; a value within them is read as it stands.
TEST_F(PropertiesFile, WholeNumbersBeyond32BitsAreRefusedInEveryFormat) {
  // 4294967297 is 2^32 + 1 and wraps into 1, which lies within the range of 1 to 100. A range
  // check on the wrapped number would let it pass, so the refusal has to rest on the number as
  // written.
  const std::string documents[] = {
      "<?xml version=\"1.0\"?>\n<opencv_storage>\n<fot_klt_count>4294967297</fot_klt_count>\n"
      "</opencv_storage>\n",
      "{ \"fot_klt_maxLevel\": 3, \"fot_klt_count\": 4294967297 }\n",
      "%YAML:1.0\nfot_klt_maxLevel: 3\nfot_klt_count:   4294967297   # wraps into 1\n"};
  for (const std::string& text : documents) {
    Properties p;
    std::string why;
    std::ostringstream notes;
    // All three documents go into a file with the same .txt name, so the format has to be told
    // from the content and not from the extension.
    EXPECT_EQ(p.readFile(write("wide.txt", text), notes, &why), Properties::FileRead::refused) << text;
    EXPECT_EQ(why, "fot_klt_count is 4294967297; it takes whole numbers from 1 to 100") << text;
  }
  // 2^31 - 1 is the largest 32-bit int and must still be read as it is, so the check may not
  // refuse the limit itself.
  Properties p = load(write("narrow.yml", "%YAML:1.0\ndetector_workingSide: 2147483647\n"));
  EXPECT_EQ(p.detector_workingSide, 2147483647);
}

TEST_F(PropertiesFile, EmptyOrMissingFileReportsEveryKeyInOrder) {
  const std::string expectedStart =
      "Parameter \"fot_klt_winSize\" not specified in file.\n"
      "Parameter \"fot_klt_maxLevel\" not specified in file.\n";
  const std::string expectedEnd = "Parameter \"hmm_baumWelshNumIter\" not specified in file.\n";
  // A file without keys and a file that does not exist must log the same lines and leave the same
  // values.
  for (const std::string& path :
       {write("empty.yml", "%YAML:1.0\n"), ::testing::TempDir() + "does-not-exist.yml"}) {
    Properties p = load(path);
    EXPECT_EQ(countLines(log, "not specified in file."), 17) << path;
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // log begins with these two lines.
    EXPECT_EQ(log.rfind(expectedStart, 0), 0u) << path;
    EXPECT_EQ(log.substr(log.size() - expectedEnd.size()), expectedEnd) << path;
    EXPECT_EQ(p.fot_klt_eps, 0.03);
  }
}

// Optional keys are read like the others when present, and an absent one
// keeps its profile's value without a line, so that an older file logs as
// before (the specified profile's values are the designed ones).
TEST_F(PropertiesFile, OptionalKeysAreReadWhenPresentAndSilentWhenAbsent) {
  const std::string withKey = write("with.yml", "%YAML:1.0\ndetector_workingSide: 640.4\n"
                                                "detector_maxKeypoints: 900\ndetector_exactMatching: 1\n"
                                                "detector_searchSides: 2.5\ndetector_fullSearchPeriod: 8\n"
                                                "hmm_minTransition: 1e-10\nhmm_skipAllWrongAnchors: 1\n");
  // The profile is named here because the zeros expected below are the specified profile's values;
  // a file without that key starts from the default profile.
  const std::string withoutKey = write("without.yml", "%YAML:1.0\nprofile: specified\nfot_klt_count: 7\n");
  const char* optional[] = {"detector_workingSide", "detector_maxKeypoints", "detector_exactMatching",
                            "detector_searchSides", "detector_fullSearchPeriod",
                            "hmm_minTransition", "hmm_skipAllWrongAnchors"};
  Properties p = load(withKey);
  // Rounded to a whole number, from 640.4 to 640.
  EXPECT_EQ(p.detector_workingSide, 640);
  EXPECT_EQ(p.detector_maxKeypoints, 900);
  EXPECT_EQ(p.detector_exactMatching, 1);
  EXPECT_EQ(p.detector_searchSides, 2.5);
  EXPECT_EQ(p.detector_fullSearchPeriod, 8);
  EXPECT_EQ(p.hmm_minTransition, 1e-10);
  EXPECT_EQ(p.hmm_skipAllWrongAnchors, 1);
  for (const char* key : optional) EXPECT_EQ(log.find(key), std::string::npos) << key;
  // Loading replaces the whole record, so nothing of the first file can carry over into the checks
  // below.
  p = load(withoutKey);
  EXPECT_EQ(p.detector_workingSide, 0);
  EXPECT_EQ(p.detector_maxKeypoints, 0);
  EXPECT_EQ(p.detector_exactMatching, 0);
  EXPECT_EQ(p.detector_searchSides, 0.0);
  EXPECT_EQ(p.detector_fullSearchPeriod, 0);
  EXPECT_EQ(p.hmm_minTransition, 0.0);
  EXPECT_EQ(p.hmm_skipAllWrongAnchors, 0);
  for (const char* key : optional) EXPECT_EQ(log.find(key), std::string::npos) << key;
  // Only fot_klt_count is given out of the 17 reported keys, which leaves 16; the seven optional
  // keys are absent but add no line.
  EXPECT_EQ(countLines(log, "not specified in file."), 16);
}

TEST_F(PropertiesFile, MalformedFileKeepsDefaultsAndReportsOnStderr) {
  // Broken syntax, documents whose top level is a list rather than keys, and
  // inputs found by fuzzing on which OpenCV's reader crashes or never ends: NUL
  // bytes in the XML header, an attribute's '=' at the end of the file, a map
  // opened after a stray quote (a standard length_error escapes the reader),
  // and an indented first key followed by a list.
  const std::string nulHeader = "<?xml version=" + std::string(100, '\0') +
                                "\"1.0\"?>\n<opencv_storage>\n<fot_klt_count>3</fot_klt_count>\n"
                                "</opencv_storage>\n";
  const std::string texts[] = {"%YAML:1.0\nfot_klt_winSize: [1, 2\n  : :\n",
                               "%YAML:1.0\n- fot_klt_winSize: 5\n- hmm_learningWin: 4\n",
                               "[ { \"fot_klt_winSize\": 5 } ]\n", nulHeader,
                               "<?xml version= \n",
                               "%YAML:1.0\nfot_klt_count\": { :\n",
                               "%YAML:1.0\n fot_klt_count: 2\nf 5\n- b: 4\n"};
  for (const std::string& text : texts) {
    std::string path = write("broken.yml", text);
    ::testing::internal::CaptureStderr();
    // Loading captures stdout while stderr is captured around it; the two streams are separate, so
    // the captures do not disturb each other.
    Properties p = load(path);
    std::string err = ::testing::internal::GetCapturedStderr();
    // Some of the texts name a value of 5 for this key, but nothing from a malformed file may be
    // taken over.
    EXPECT_EQ(p.fot_klt_winSize, 9) << text;
    // The log is that of a file without keys, with a line for each of the 17.
    EXPECT_EQ(countLines(log, "not specified in file."), 17) << text;
    EXPECT_NE(err.find("Error parsing configuration file " + path), std::string::npos) << text;
  }
}

// A file's profile key picks the values its other keys go over; a profile
// that does not exist refuses the file.
TEST_F(PropertiesFile, ProfileKeyPicksTheValuesTheFileGoesOver) {
  for (const Profile& profile : profiles()) {
    Properties p = load(write("profile.yml", "%YAML:1.0\nprofile: " + std::string(profile.name) +
                                                 "\nfot_klt_count: 7\n"));
    EXPECT_EQ(p.profile, profile.name);
    // The file's own key wins over whatever the profile sets.
    EXPECT_EQ(p.fot_klt_count, 7);
    // The profile key is not among the settings whose absence or use is logged.
    EXPECT_EQ(log.find("profile"), std::string::npos) << log;
  }
  // Without a profile key the file goes over the default profile.
  EXPECT_EQ(load(write("plain.yml", "%YAML:1.0\nfot_klt_count: 7\n")).profile, kDefaultProfile);

  struct Bad {
    const char* value;
    const char* message;
  };
  // The three values fail in different ways: an unknown name, a number where a name belongs, and a
  // list. The first two messages also tell the names that exist.
  for (const Bad& bad : {Bad{"fast", "profile is \"fast\"; it is one of default, specified"},
                         Bad{"3", "profile is not a name; it is one of default, specified"},
                         Bad{"[default]", "profile is not a name"}}) {
    const std::string path = write("bad-profile.yml", "%YAML:1.0\nprofile: " +
                                                          std::string(bad.value) +
                                                          "\nfot_klt_count: 7\n");
    ::testing::internal::CaptureStderr();
    Properties p = load(path);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The record holds the built-in 20 and not the file's 7, so a bad profile discards the other
    // keys too.
    EXPECT_EQ(p.fot_klt_count, 20) << bad.value;
    EXPECT_NE(err.find("Error in configuration file " + path + ": " + bad.message), std::string::npos)
        << err;
    std::string why;
    Properties q;
    std::ostringstream notes;
    // readFile must give the same reason through its argument that the constructor prints to
    // stderr.
    EXPECT_EQ(q.readFile(path, notes, &why), Properties::FileRead::refused) << bad.value;
    EXPECT_NE(why.find(bad.message), std::string::npos) << why;
  }
}

// The specified profile is the built-in record itself; every other profile
// names keys the record has.
TEST(Properties, ProfilesAreListsOfKnownKeysOverTheDesignedValues) {
  ASSERT_NE(findProfile(kSpecifiedProfile), nullptr);
  ASSERT_NE(findProfile(kDefaultProfile), nullptr);
  EXPECT_EQ(findProfile("fast"), nullptr);
  // The specified profile changes nothing, so its list of values has to stay empty.
  EXPECT_TRUE(findProfile(kSpecifiedProfile)->values.empty());
  for (const Profile& profile : profiles())
    for (const auto& [key, value] : profile.values) {
      Properties p;
      // set returns an empty text on success. A profile entry with an unknown key or a value out
      // of range would show its reason here.
      EXPECT_EQ(p.set(key, value), "") << profile.name << " " << key;
      double read = 0;
      EXPECT_TRUE(Properties::ofProfile(profile).get(key, read));
      // The comparison is exact, so a profile must give a whole-number setting a whole number; a
      // fraction would come back rounded and fail.
      EXPECT_EQ(read, value) << profile.name << " " << key;
    }
  EXPECT_EQ(Properties::ofProfile(*findProfile(kSpecifiedProfile)).profile, kSpecifiedProfile);
}

TEST(Properties, DefaultsAreTheDocumentedValues) {
  // Made without a file or a profile, the record holds its built-in values; changing one of those
  // means changing the number here as well.
  Properties p;
  EXPECT_EQ(p.fot_klt_winSize, 9);
  EXPECT_EQ(p.fot_klt_maxLevel, 5);
  EXPECT_EQ(p.fot_klt_count, 20);
  EXPECT_EQ(p.fot_ransac_transformationType, 1);
  EXPECT_EQ(p.fot_ransac_maxIter, 1000);
  EXPECT_EQ(p.fot_nhSimilarityThrSquared, 2.0);
  EXPECT_EQ(p.fot_templateSize, 20);
  EXPECT_EQ(p.fot_numberOfLocalTrackers, 100);
  EXPECT_EQ(p.hmm_baumWelshNumIter, 3);
  EXPECT_EQ(p.detector_workingSide, 0);
  EXPECT_EQ(p.hmm_minTransition, 0.0);
  EXPECT_EQ(p.hmm_skipAllWrongAnchors, 0);
}

}  // namespace
