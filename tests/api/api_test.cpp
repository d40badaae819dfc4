/*
 * Exercises the public Tracker, Region and Config types of fusiontracker with good and bad input.
 * Expected failures go through errorOf, which turns a thrown Error into its text so that a test
 * can compare the wording. Tracker tests draw their frames from SyntheticSequence, which renders
 * the same picture again for the same index; two trackers fed the same frames can therefore be
 * held to equal regions, without a tolerance. Config tests write small settings files into the
 * test framework's temporary folder, load them through fromFile and remove them at the end.
 */
#include <fusiontracker/tracker.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "reduced_frames.h"
#include "synthetic/synthetic_sequence.h"

namespace {

using fusiontracker::Error;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The message of the Error that `call` throws, or "no error".
template <typename Call>
std::string errorOf(Call&& call) {
  // Another exception type is not caught here: it leaves the helper and fails the test. A matching
  // text therefore also shows that the library threw its own Error.
  try {
    call();
  } catch (const Error& e) {
    return e.what();
  }
  return "no error";
}

// Corners are compared exactly and in order, so the same box with its corners listed from another
// start counts as different, and a NaN corner never matches.
void expectSameRegion(const fusiontracker::Region& a, const fusiontracker::Region& b) {
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(a.corners[k], b.corners[k]) << "corner " << k;
}

// The test framework builds a new fixture, and so a new sequence, for each test. At index 0 the
// sine terms of the motion are zero, so the object starts at its plain 60x44 size, centred in the
// 320x240 view: its box begins at (130, 98).
class TrackerOnSyntheticFrames : public ::testing::Test {
 protected:
  cv::Mat frame(int index) const { return sequence.frame(index).image; }
  cv::Rect2f object() const { return sequence.frame(0).object; }

  // The motion is spread over the spec's frames; the tests use the first few.
  SyntheticSequence sequence{SyntheticSpec()};
};

// Two trackers get the same good calls, but one also gets rejected calls in between. Equal regions
// afterwards show that a rejected call changes no state that tracking depends on.
TEST_F(TrackerOnSyntheticFrames, BadInputThrowsAndLeavesTheTrackerAsItWas) {
  const cv::Size size = frame(0).size();
  struct BadFrame {
    const char* name;
    cv::Mat frame;
    const char* message;
  };
  // The typed frames have the right size, so their pixel type alone is the reason for refusal. The
  // messages are searched for as parts of the full text.
  const BadFrame badFrames[] = {
      {"empty", cv::Mat(), "empty"},
      {"float", cv::Mat(size, CV_32FC3, cv::Scalar::all(0.5)), "of type CV_32FC3"},
      {"two channels", cv::Mat(size, CV_8UC2, cv::Scalar::all(9)), "of type CV_8UC2"},
      {"16-bit grey", cv::Mat(size, CV_16UC1, cv::Scalar::all(9)), "of type CV_16UC1"},
  };
  struct BadRegion {
    const char* name;
    cv::Rect2f box;
  };
  // All four must be refused with the same message, even the last box, which spans the whole frame
  // and goes far beyond it.
  const BadRegion badRegions[] = {
      {"outside", {1000, 1000, 10, 10}},
      {"no width", {10, 10, 0, 20}},
      {"not a number", {kNaN, 10, 20, 20}},
      {"far larger than the frame", {0, 0, 1e9f, 1e9f}},
  };

  fusiontracker::Tracker clean, disturbed;
  EXPECT_EQ(errorOf([&] { disturbed.update(frame(1)); }), "update before init");
  for (const BadFrame& bad : badFrames)
    EXPECT_NE(errorOf([&] { disturbed.init(bad.frame, object()); }).find(bad.message),
              std::string::npos)
        << bad.name;
  for (const BadRegion& bad : badRegions)
    EXPECT_NE(errorOf([&] { disturbed.init(frame(0), bad.box); }).find("covers no pixel"),
              std::string::npos)
        << bad.name;
  // The failed init calls above must not leave the tracker half started.
  EXPECT_FALSE(disturbed.initialized());

  clean.init(frame(0), object());
  disturbed.init(frame(0), object());
  // The type is right and the size is wrong: 320x240 halved is 160x120, the numbers expected in
  // the message below.
  const cv::Mat smaller(size / 2, CV_8UC3, cv::Scalar::all(90));
  for (int i = 1; i < 4; ++i) {
    for (const BadFrame& bad : badFrames)
      EXPECT_NE(errorOf([&] { disturbed.update(bad.frame); }).find(bad.message), std::string::npos)
          << bad.name;
    EXPECT_EQ(errorOf([&] { disturbed.update(smaller); }), "the frame is 160x120 instead of 320x240");
    // A failed new start keeps the running one.
    EXPECT_NE(errorOf([&] { disturbed.init(frame(i), badRegions[0].box); }), "no error");
    // Both trackers advance one frame here, which keeps them in step. The order in which the two
    // arguments are evaluated does not matter, since the trackers share no state in this test.
    expectSameRegion(disturbed.update(frame(i)).region, clean.update(frame(i)).region);
  }
}

// Whatever state a tracker is in, each of its methods works or throws Error.
TEST_F(TrackerOnSyntheticFrames, EveryMethodInEveryStateWorksOrThrowsAnError) {
  // `initialized` is what the tracker should report before the calls below; `usable` tells whether
  // init can succeed on it.
  struct State {
    const char* name;
    bool initialized, usable;
  };
  const std::string movedFrom = "the tracker was moved from; assign a tracker to it before using it";
  for (const State& given : {State{"fresh", false, true}, State{"started", true, true},
                             State{"moved from", false, false},
                             State{"moved from, then assigned", true, true}}) {
    fusiontracker::Tracker tracker, other;
    const std::string name = given.name;
    if (name != "fresh") tracker.init(frame(0), object());
    // This is a prefix test, so it holds for both "moved from" states; the second one then gets
    // its tracker back by the next line.
    if (name.rfind("moved from", 0) == 0) other = std::move(tracker);
    if (name == "moved from, then assigned") tracker = std::move(other);
    EXPECT_EQ(tracker.initialized(), given.initialized) << name;
    const std::string update = errorOf([&] { tracker.update(frame(1)); });
    // The moved-from message takes precedence: such a tracker is also uninitialized, but must not
    // answer "update before init".
    EXPECT_EQ(update, !given.usable ? movedFrom
                                    : given.initialized ? "no error" : "update before init")
        << name;
    // The region lies outside the view. Only the presence of an error is checked, because a
    // moved-from tracker may give another reason than a usable one.
    EXPECT_NE(errorOf([&] { tracker.init(frame(1), cv::Rect2f(900, 900, 5, 5)); }), "no error")
        << name;
    EXPECT_EQ(errorOf([&] { tracker.init(frame(1), object()); }), given.usable ? "no error" : movedFrom)
        << name;
    EXPECT_EQ(errorOf([&] { tracker.update(frame(2)); }), given.usable ? "no error" : movedFrom)
        << name;
    // The expectation is `usable`, not `initialized`: the successful init above has started the
    // fresh tracker too, while the moved-from one stays unstarted.
    EXPECT_EQ(tracker.initialized(), given.usable) << name;
  }
}

// Tracking reads the frames it is given and never writes them.
TEST_F(TrackerOnSyntheticFrames, FramesAreNeverWritten) {
  for (const char* component : {"", "kcf", "asms", "fot", "detector"}) {
    fusiontracker::Tracker tracker(fusiontracker::Config().component(component));
    for (int i = 0; i < 4; ++i) {
      // The clone is needed because copying a cv::Mat shares its pixels, and const on the header
      // does not stop writes through another header. A plain copy would change along with the
      // frame and hide the write.
      const cv::Mat given = frame(i), kept = given.clone();
      if (i == 0)
        tracker.init(given, object());
      else
        tracker.update(given);
      EXPECT_EQ(cv::norm(given, kept, cv::NORM_INF), 0) << component << " frame " << i;
    }
  }
}

TEST_F(TrackerOnSyntheticFrames, NoCommentaryUnlessASinkIsGiven) {
  std::ostringstream sink;
  // The sink is declared before the trackers, so it is destroyed after the one that writes to it.
  fusiontracker::Tracker silent, talking(fusiontracker::Config(), &sink);
  ::testing::internal::CaptureStdout();
  silent.init(frame(0), object());
  silent.update(frame(1));
  // This call also ends the capture, so the check covers the silent tracker alone.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  talking.init(frame(0), object());
  talking.update(frame(1));
  EXPECT_NE(sink.str().find("Current HMM state : "), std::string::npos);
}

TEST_F(TrackerOnSyntheticFrames, OneComponentAloneHasNoModel) {
  struct Case {
    const char* component;
    bool detection;
  };
  for (const Case c : {Case{"kcf", false}, Case{"detector", true}}) {
    fusiontracker::Tracker tracker(fusiontracker::Config().component(c.component));
    tracker.init(frame(0), object());
    const fusiontracker::Result result = tracker.update(frame(1));
    const cv::Rect2f truth = sequence.frame(1).object, found = result.region.boundingBox();
    // The measure is the covered share of the true box, not intersection over union. At frame 1
    // the object has grown by about 1% a side to some 2696 square pixels, so more than about 1887
    // must be covered.
    EXPECT_GT((truth & found).area(), 0.7 * truth.area()) << c.component;
    EXPECT_EQ(result.detection, c.detection) << c.component;
    EXPECT_TRUE(result.present) << c.component;
    EXPECT_EQ(result.confidence, 1.0) << c.component;
    EXPECT_FALSE(result.kcf.correct) << c.component;
    // With no model there is no probability to report, and NaN marks that. It needs isnan, as NaN
    // is unequal even to itself.
    EXPECT_TRUE(std::isnan(result.kcf.probability)) << c.component;
  }
  // The detector alone finds nothing on a black frame.
  fusiontracker::Tracker detector(fusiontracker::Config().component("detector"));
  detector.init(frame(0), object());
  // The black frame keeps the size and type of the first one, so it passes the input checks and
  // reaches the detector.
  const fusiontracker::Result none =
      detector.update(cv::Mat(frame(0).size(), CV_8UC3, cv::Scalar::all(0)));
  EXPECT_FALSE(none.present);
  EXPECT_EQ(none.confidence, 0.0);
}

// A frame decoded reduced, given with its own size, is tracked as the frame
// that the tracker reduces itself: the same regions, in the frame's pixels. A
// component alone tracks the reduced image (and a whole one at the first
// image's size) and answers in the frame's pixels too.
TEST(ReducedFrames, AreTrackedAsTheWholeFramesTheyReduce) {
  const SyntheticSpec spec = reducibleSequenceSpec(100);
  const SyntheticSequence sequence(spec);
  const cv::Size size(spec.width, spec.height);
  const auto halved = [&](int index) {
    cv::Mat half;
    // Area interpolation averages each 2x2 block when halving. The regions are compared exactly
    // below, so these pixels have to agree with the tracker's own reduction; another interpolation
    // could shift the results.
    cv::resize(sequence.frame(index).image, half, size / 2, 0, 0, cv::INTER_AREA);
    return half;
  };
  const fusiontracker::Config config = fusiontracker::Config().set("fusion_trackedSide", 256);
  fusiontracker::Tracker whole(config), reduced(config);
  fusiontracker::Tracker component(fusiontracker::Config(config).component("kcf"));
  const cv::Rect2f first = sequence.frame(0).object;
  whole.init(sequence.frame(0).image, first);
  // The size and the box are those of the whole frame, although the image passed has half its side
  // lengths.
  reduced.init(halved(0), size, fusiontracker::Region::fromBox(first));
  component.init(halved(0), size, fusiontracker::Region::fromBox(first));
  for (int i = 1; i < 6; ++i) {
    SCOPED_TRACE(i);
    const fusiontracker::Result result = reduced.update(halved(i), size);
    // The whole-frame tracker is advanced inside this comparison. Dropping the line would leave it
    // behind the reduced one and upset the comparison after the loop.
    expectSameRegion(result.region, whole.update(sequence.frame(i).image).region);
    const cv::Rect2f truth = sequence.frame(i).object;
    EXPECT_GT((truth & result.region.boundingBox()).area(), 0.7 * truth.area());
    EXPECT_GT((truth & component.update(halved(i), size).region.boundingBox()).area(),
              0.7 * truth.area());
  }
  // A frame that comes whole among reduced ones (a file decoded whole) is
  // reduced by the tracker itself.
  expectSameRegion(reduced.update(sequence.frame(6).image, size).region,
                   whole.update(sequence.frame(6).image).region);
  const cv::Rect2f truth = sequence.frame(6).object;
  EXPECT_GT((truth & component.update(sequence.frame(6).image, size).region.boundingBox()).area(),
            0.7 * truth.area());
  // Here the image is larger than the frame it claims to come from. In the next check image and
  // size agree with each other, but not with the 640x480 the run started with.
  EXPECT_EQ(errorOf([&] { reduced.update(sequence.frame(6).image, size / 2); }),
            "a 640x480 image is no reduction of a 320x240 frame");
  EXPECT_EQ(errorOf([&] { reduced.update(halved(6), size / 2); }),
            "the frame is 320x240 instead of 640x480");
}

TEST(Region, CornersAreNamedAsTheExchangeNamesThem) {
  const fusiontracker::Region box = fusiontracker::Region::fromBox({10, 20, 30, 40});
  const std::array<cv::Point2f, 4> upright = {{{10, 20}, {40, 20}, {40, 60}, {10, 60}}};
  EXPECT_EQ(box.corners, upright);

  // A square turned by 45 degrees, in two orders: the upper pair by y, then each pair by x.
  const std::array<cv::Point2f, 4> named = {{{50, 0}, {100, 50}, {50, 100}, {0, 50}}};
  // The side corners tie at y = 50. The expected naming puts (100, 50) in the upper pair with (50,
  // 0), and in both orders it is listed before (0, 50).
  for (const std::array<cv::Point2f, 4>& given :
       {named, std::array<cv::Point2f, 4>{{{100, 50}, {50, 100}, {0, 50}, {50, 0}}}})
    EXPECT_EQ(fusiontracker::Region::fromCorners(given).corners, named);
  EXPECT_EQ(fusiontracker::Region::fromCorners(named).boundingBox(), cv::Rect2f(0, 0, 100, 100));
}

TEST(Config, SettingsInCodeFollowTheFileRules) {
  fusiontracker::Config config;
  EXPECT_EQ(config.get("fot_klt_winSize"), 9);
  const std::vector<std::string> keys = fusiontracker::Config::keys();
  // An assertion that ends the test, because keys[16] is read below. More than 17 keys also means
  // that at least one follows the seventeenth.
  ASSERT_GT(keys.size(), 17u);
  EXPECT_EQ(keys.front(), "fot_klt_winSize");
  EXPECT_EQ(keys[16], "hmm_baumWelshNumIter");
  // The optional settings follow the file's own keys, and are set as they are.
  EXPECT_NE(std::find(keys.begin(), keys.end(), "detector_workingSide"), keys.end());
  EXPECT_EQ(fusiontracker::Config().set("detector_workingSide", 640).get("detector_workingSide"), 640);

  fusiontracker::Config changed = config;
  // A whole-number setting is rounded, 2.6 to 3, while a fractional one keeps its value. The copy
  // is changed alone; `config` still holds 9.
  changed.set("fot_klt_winSize", 2.6).set("fot_nhThr", 0.25);
  EXPECT_EQ(changed.get("fot_klt_winSize"), 3);
  EXPECT_EQ(changed.get("fot_nhThr"), 0.25);
  EXPECT_EQ(config.get("fot_klt_winSize"), 9);

  struct Bad {
    const char* key;
    double value;
    const char* message;
  };
  // Rounding comes before the range check: 2.4 becomes 2, which is below 3, and the message
  // reports the rounded number. Names are case-sensitive, so "winsize" is unknown.
  for (const Bad& bad :
       {Bad{"fot_klt_winsize", 7, "unknown setting fot_klt_winsize"},
        Bad{"fot_nhThr", std::nan(""), "fot_nhThr is nan; it takes numbers from 0 to 1"},
        Bad{"fot_nhThr", INFINITY, "fot_nhThr is inf; it takes numbers from 0 to 1"},
        Bad{"fot_klt_count", 1e12, "fot_klt_count is 1000000000000; it takes whole numbers from 1 to 100"},
        Bad{"fot_klt_winSize", 2.4, "fot_klt_winSize is 2; it takes whole numbers from 3 to 255"}})
    EXPECT_EQ(errorOf([&] { config.set(bad.key, bad.value); }), bad.message)
        << bad.key << " " << bad.value;
  EXPECT_EQ(config.get("fot_klt_winSize"), 9);
  EXPECT_EQ(errorOf([&] { config.get("nope"); }), "unknown setting nope");
  EXPECT_EQ(errorOf([&] { config.component("csrt"); }), "unknown component csrt");
  EXPECT_EQ(config.component("kcf").component("").component(), "");
}

TEST(Config, ProfilesNameTheirSettings) {
  EXPECT_EQ(fusiontracker::Config().profile(), "default");
  EXPECT_EQ(fusiontracker::Config::specified().profile(), "specified");
  EXPECT_EQ(fusiontracker::Config::forProfile("default").set("fot_klt_count", 7).profile(), "default");
  const std::vector<std::string> names = fusiontracker::Config::profileNames();
  EXPECT_EQ(names, (std::vector<std::string>{"default", "specified"}));
  EXPECT_EQ(errorOf([] { fusiontracker::Config::forProfile("fast"); }),
            "unknown profile fast; profiles are default, specified");

  // A file goes over the base it is given, or over the profile it names.
  const std::string dir = ::testing::TempDir();
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before fromFile reads it.
  std::ofstream(dir + "api_plain.yml") << "%YAML:1.0\nfot_klt_count: 7\n";
  std::ofstream(dir + "api_named.yml") << "%YAML:1.0\nprofile: default\nfot_klt_count: 7\n";
  std::ofstream(dir + "api_unknown.yml") << "%YAML:1.0\nprofile: fast\n";
  // Three different values tell the sources apart: a window size of 5 can come only from this
  // base, 9 is the default profile's, and the count of 7 is the files' own.
  const fusiontracker::Config base = fusiontracker::Config::specified().set("fot_klt_winSize", 5);
  const fusiontracker::Config plain = fusiontracker::Config::fromFile(dir + "api_plain.yml", base);
  EXPECT_EQ(plain.profile(), "specified");
  EXPECT_EQ(plain.get("fot_klt_winSize"), 5);
  EXPECT_EQ(plain.get("fot_klt_count"), 7);
  // A profile named in the file replaces the given base entirely, so the window size is 9 again
  // and not the base's 5.
  const fusiontracker::Config named = fusiontracker::Config::fromFile(dir + "api_named.yml", base);
  EXPECT_EQ(named.profile(), "default");
  EXPECT_EQ(named.get("fot_klt_winSize"), 9);
  EXPECT_EQ(fusiontracker::Config::fromFile(dir + "api_plain.yml").profile(), "default");
  EXPECT_EQ(errorOf([&] { fusiontracker::Config::fromFile(dir + "api_unknown.yml"); }),
            "the configuration file " + dir +
                "api_unknown.yml cannot be used: profile is \"fast\"; it is one of default, specified");
  for (const char* name : {"api_plain.yml", "api_named.yml", "api_unknown.yml"})
    std::remove((dir + name).c_str());
}

TEST(Config, FilesGiveTheirKeysAndNoteTheRest) {
  const std::string dir = ::testing::TempDir();
  std::ofstream(dir + "api_settings.yml") << "%YAML:1.0\nfot_klt_winSize: 7\n";
  std::ofstream(dir + "api_broken.yml") << "%YAML:1.0\nfot_klt_winSize: [1, 2\n  : :\n";
  std::ofstream(dir + "api_list.yml") << "%YAML:1.0\n- fot_klt_winSize: 5\n";
  // The zero bytes are built as a counted string, since a plain literal would be cut at the first
  // one when converted.
  std::ofstream(dir + "api_nul.xml") << "<?xml version=" + std::string(100, '\0') + "\"1.0\"?>\n";
  std::filesystem::create_directories(dir + "api_folder");
  std::ostringstream notes;
  const fusiontracker::Config config = fusiontracker::Config::fromFile(dir + "api_settings.yml", &notes);
  EXPECT_EQ(config.get("fot_klt_winSize"), 7);
  EXPECT_EQ(notes.str().find("fot_klt_winSize"), std::string::npos);
  // Searching backwards from position 0 tests for a prefix. The first key is given in the file and
  // gets no note, so the notes open with a later, absent one.
  EXPECT_EQ(notes.str().rfind("Parameter \"fot_klt_maxLevel\" not specified in file.\n", 0), 0u);

  // A missing file, broken syntax, a list at the top level, zero bytes and a folder all have to
  // end in an Error that names the path.
  for (const std::string name :
       {"api_missing.yml", "api_broken.yml", "api_list.yml", "api_nul.xml", "api_folder"})
    EXPECT_NE(errorOf([&] { fusiontracker::Config::fromFile(dir + name); }).find(dir + name),
              std::string::npos)
        << name;
  std::remove((dir + "api_settings.yml").c_str());
  std::remove((dir + "api_broken.yml").c_str());
  std::remove((dir + "api_list.yml").c_str());
  std::remove((dir + "api_nul.xml").c_str());
  // The folder can go this way because it is empty; filesystem::remove does not delete a folder
  // with contents.
  std::filesystem::remove(dir + "api_folder");
}

}  // namespace
