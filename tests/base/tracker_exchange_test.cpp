// Runs of the `tracker` binary under the file exchange with bad or unusual input:
// it must report, exit 0 and write one line per line of the images list; and
// with outputs it cannot write: it must stop, exit 1 and leave whole lines.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "exchange_folder.h"
#include "frames.h"
#include "reduced_frames.h"
#include "synthetic/synthetic_sequence.h"
#include "text_files.h"

namespace {

const std::string tracker = TRACKER_BINARY;

// Each test has its own folder, in which runIn starts the binary. The text it returns is standard
// error, with an "[exit status N]" note after a run that fails. N is the raw wait status, the exit
// code times 256: exit 1 reads as 256 and exit 2 as 512. That is why a good run is checked by the
// absence of "exit status".
class TrackerRun : public ::testing::Test {
 protected:
  // Frame files of several kinds, written once per test.
  void SetUp() override {
    good = dir.image("good.jpg", texturedFrame(64, 48));
    good2 = dir.image("good2.jpg", texturedFrame(64, 48, 3, 8));
    grey = dir.image("grey.png", texturedFrame(64, 48, 1));
    bgra = dir.image("bgra.png", texturedFrame(64, 48, 4));
    other = dir.image("other.jpg", texturedFrame(80, 40));
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first third of a real JPEG: the file begins as an image, but its data end early.
    dir.write("truncated.jpg", bytes.substr(0, bytes.size() / 3));
    truncated = dir.file("truncated.jpg");
  }
  // For tests that need just the two input files. Those that leave one out, replace one or pass
  // options write the files themselves and call runIn.
  std::string run(const std::string& region, const std::string& images) {
    dir.write("region.txt", region);
    dir.write("images.txt", images);
    return runIn(dir, tracker);
  }
  ExchangeFolder dir;
  std::string good, good2, grey, bgra, other, truncated;
};

TEST_F(TrackerRun, RegionLinesGiveTheDocumentedFirstLine) {
  struct Case {
    std::string region, firstLine, message;
  };
  const std::string zeros = "0,0,0,0,0,0,0,0";
  // Expected when region.txt can be read but its first line is not a region; a region.txt that is
  // missing gets another text.
  const std::string format = "Error loading initial region in file - unknow format region.txt!";
  // Four numbers are left, top, width and height, and come out as the corners bottom left, top
  // left, top right, bottom right. For 10,20,30,40 the right side is 10 + 30 = 40 and the bottom
  // 20 + 40 = 60, which gives 10,60,10,20,40,20,40,60. Eight numbers are corners already and pass
  // unchanged.
  const Case cases[] = {
      {"10,20,30,40\n", "10,60,10,20,40,20,40,60", ""},
      {"10,20,30,40,\n", "10,60,10,20,40,20,40,60", ""},
      {"10,20,30,40\r\n", "10,60,10,20,40,20,40,60", ""},
      {"10 20 30 40\n", "10,60,10,20,40,20,40,60", ""},
      {"10\t20\t30\t40\n", "10,60,10,20,40,20,40,60", ""},
      {"50,0,100,50,50,100,0,50\n", "50,0,100,50,50,100,0,50", ""},
      {"1.5,2.25,30.125,40\n", "1.5,42.25,1.5,2.25,31.625,2.25,31.625,42.25", ""},
  };
  for (const auto& c : cases) {
    std::string err = run(c.region, good + "\n" + good2 + "\n");
    auto lines = dir.outputLines();
    // Stops the test here if the count is wrong, since lines[0] would otherwise be read from an
    // empty vector.
    ASSERT_EQ(lines.size(), 2u) << c.region;
    EXPECT_EQ(lines[0], c.firstLine) << c.region;
    EXPECT_EQ(err.find("exit status"), std::string::npos) << err;
  }
  // Only the first line counts, so an empty one fails even with a good region below it. Any count
  // but four or eight is refused, and so are nan, inf, hexadecimal numbers and letters after the
  // last number.
  for (const std::string bad : {"", "\n10,20,30,40\n", "7\n", "1,2,3\n", "1,2,3,4,5\n",
                                "1,2,3,4,5,6\n", "1 2 3 4 5 6\n", "1,2,3,4,5,6,7\n",
                                "1,2,3,4,5,6,7,8,9\n", "ten,20,30,40\n", "nan,1,2,3\n",
                                "1,2,inf,4\n", "0x10,0x10,0x20,0x20\n", "10,20,30,40xyz\n"}) {
    std::string err = run(bad, good + "\n" + good2 + "\n");
    auto lines = dir.outputLines();
    ASSERT_EQ(lines.size(), 2u) << bad;
    EXPECT_EQ(lines[0], zeros) << bad;
    EXPECT_NE(err.find(format), std::string::npos) << bad << err;
    EXPECT_EQ(err.find("exit status"), std::string::npos) << err;
  }
}

TEST_F(TrackerRun, OneLinePerListLineWhateverTheFrames) {
  struct Case {
    const char* name;
    std::string images;
    size_t lines;
  };
  // The count goes by lines of the list, not by usable frames. In the case with empty lines, three
  // names and two empty lines make 5, and each empty one still takes a line of output. A final
  // newline ends the last line and begins no other.
  const Case cases[] = {
      {"last line without newline", good + "\n" + good2, 2},
      {"final newline adds nothing", good + "\n" + good2 + "\n", 2},
      {"empty lines inside", good + "\n\n" + good2 + "\n\n" + good2 + "\n", 5},
      {"missing and truncated files",
       good + "\n" + dir.file("nope.jpg") + "\n" + truncated + "\n" + good2 + "\n", 4},
      {"grey and four-channel frames", grey + "\n" + bgra + "\n" + good + "\n", 3},
      {"frame size changes", good + "\n" + other + "\n" + good2 + "\n", 3},
      {"carriage returns stay in the path", good + "\r\n" + good2 + "\r\n", 2},
      {"unusable first frame", dir.file("nope.jpg") + "\n" + good + "\n" + good2 + "\n", 3},
  };
  for (const auto& c : cases) {
    // The region ends at x = 30 and y = 25, so it lies inside the 64 by 48 frames and the 80 by 40
    // one alike.
    std::string err = run("10,10,20,15\n", c.images);
    EXPECT_EQ(dir.outputLines().size(), c.lines) << c.name;
    EXPECT_EQ(err.find("exit status"), std::string::npos) << c.name << err;
  }
}

// Frames that OpenCV's readers cannot decode are one line of ours each:
// OpenCV's own notice (its error text over two lines) never shows.
TEST_F(TrackerRun, UndecodableFramesAreOneLineEach) {
  // The good frame comes first so that tracking starts; the three cut files are then frames 2 to
  // 4, which makes four lines of output.
  std::string list = good + "\n";
  for (const std::string format : {"bmp", "ppm", "png"}) {
    const std::string whole = readFile(dir.image("whole." + format, texturedFrame(64, 48)));
    dir.write("cut." + format, whole.substr(0, whole.size() / 2));
    list += dir.file("cut." + format) + "\n";
  }
  const std::string err = run("10,10,20,15\n", list);
  EXPECT_EQ(dir.outputLines().size(), 4u);
  std::vector<std::string> expected;
  for (int frame = 2; frame <= 4; ++frame)
    expected.push_back("Frame " + std::to_string(frame) +
                       " is empty or unreadable; keeping the previous region.");
  std::vector<std::string> ours;
  for (const std::string& line : splitLines(err))
    if (line.rfind("libpng", 0) != 0) ours.push_back(line);  // libpng's own, one line
  // The whole list is compared, so one extra line, such as a notice from OpenCV, fails the test as
  // surely as a missing one.
  EXPECT_EQ(ours, expected) << err;
}

TEST_F(TrackerRun, RegionsWithoutPixelsAreReportedAndRepeated) {
  // For a 64 by 48 frame the first region lies to the right and below, the second has no width,
  // and the third ends at -50 + 20 = -30. The last two do reach over the frame but are vastly
  // larger than it, and must get the same answer as the others.
  for (const std::string region : {"200,200,10,10\n", "10,10,0,20\n", "-50,-50,20,20\n",
                                   "0,0,1e9,1e9\n", "-1e8,-1e8,2e8,2e8\n"}) {
    std::string err = run(region, good + "\n" + good2 + "\n" + good + "\n");
    auto lines = dir.outputLines();
    ASSERT_EQ(lines.size(), 3u) << region;
    EXPECT_NE(err.find("covers no pixel"), std::string::npos) << region << err;
    EXPECT_EQ(err.find("exit status"), std::string::npos) << err;
  }
}

TEST_F(TrackerRun, MissingFilesAreReportedAndTheRunGoesOn) {
  // The list is written directly because run() would also write the region.txt that has to be
  // absent here.
  dir.write("images.txt", good + "\n" + good2 + "\n");
  std::string err = runIn(dir, tracker);  // no region.txt
  EXPECT_NE(err.find("Error loading initial region in file region.txt!"), std::string::npos);
  EXPECT_EQ(dir.outputLines().size(), 2u);
  EXPECT_EQ(dir.outputLines()[0], "0,0,0,0,0,0,0,0");

  std::remove(dir.file("images.txt").c_str());
  dir.write("region.txt", "10,10,20,15\n");
  err = runIn(dir, tracker);
  EXPECT_NE(err.find("Error loading image file images.txt!"), std::string::npos);
  // Without a list there are no frames, yet the initial region is still written as the only line:
  // its right side is 10 + 20 = 30 and its bottom 10 + 15 = 25.
  EXPECT_EQ(dir.outputLines(), std::vector<std::string>{"10,25,10,10,30,10,30,25"});
  EXPECT_EQ(err.find("exit status"), std::string::npos) << err;
}

// Whether every line of the text is whole: ended, and eight numbers.
bool wholeLines(const std::string& text) {
  // A last line cut inside its eighth number still has seven commas, so only the absent newline
  // gives it away. Empty text passes, as a run may stop before its first line.
  if (!text.empty() && text.back() != '\n') return false;
  for (const std::string& line : splitLines(text))
    if (std::count(line.begin(), line.end(), ',') != 7) return false;
  return true;
}

// A directory or a device where the exchange reads a file is refused at once
// with one line; a FIFO is read to its end like a file.
TEST_F(TrackerRun, InputsThatNeverEndAreRefusedAtOnce) {
  struct Case {
    const char* name;
    std::string setup, message;
    size_t lines, messages;  // of output.txt, of standard error
  };
  const std::string list = good + "\n" + good2 + "\n" + good + "\n";
  // Without a usable list only the initial region is written, hence 1 line. Without a usable
  // region the frames are still walked, hence 3. The FIFO's writer runs in the background because
  // opening a FIFO to write waits until a reader opens it, and the tracker starts only after the
  // setup.
  const Case cases[] = {
      {"images.txt a directory", "rm images.txt && mkdir images.txt",
       "Error loading image file images.txt! It is a directory.", 1, 1},
      {"images.txt a device", "rm images.txt && ln -s /dev/zero images.txt",
       "Error loading image file images.txt! It is a device.", 1, 1},
      // The all-zero region is then reported as covering no pixel.
      {"region.txt a directory", "rm region.txt && mkdir region.txt",
       "Error loading initial region in file region.txt! It is a directory.", 3, 2},
      {"region.txt a device", "rm region.txt && ln -s /dev/urandom region.txt",
       "Error loading initial region in file region.txt! It is a device.", 3, 2},
      {"images.txt a FIFO",
       "rm images.txt && mkfifo images.txt && (printf '" + list + "' > images.txt &)", "", 3, 0},
  };
  for (const auto& c : cases) {
    // The case before may have left a directory, a link to a device or a FIFO under these names,
    // and writing to such a name would not put a plain file there.
    std::system(("rm -rf '" + dir.file("images.txt") + "' '" + dir.file("region.txt") + "'").c_str());
    dir.write("region.txt", "10,10,20,15\n");
    dir.write("images.txt", list);
    // Reading /dev/zero to its end would hang the test. With timeout such a run ends after 60
    // seconds with a failing status, which the next check catches.
    const std::string err = runIn(dir, "(" + c.setup + ") && timeout 60 " + tracker);
    EXPECT_EQ(err.find("exit status"), std::string::npos) << c.name << err;
    EXPECT_EQ(splitLines(err).size(), c.messages) << c.name << err;
    // The FIFO case has an empty message, which is found in any text; its check is the count of 0
    // messages above.
    EXPECT_NE(err.find(c.message), std::string::npos) << c.name << err;
    EXPECT_EQ(dir.outputLines().size(), c.lines) << c.name;
  }
}

// An output that cannot be written stops the run with one line and exit
// status 1; output.txt keeps whole lines, and no input is ever written.
TEST_F(TrackerRun, LostOutputStopsTheRunWithWholeLines) {
  struct Case {
    const char* name;
    std::string command, message;
  };
  // Forty frames, so that the file-size limit is met partway through the output and not after its
  // end.
  const std::string list = [&] {
    std::string text;
    for (int k = 0; k < 40; ++k) text += (k % 2 ? good : good2) + "\n";
    return text;
  }();
  // Going over the file-size limit raises SIGXFSZ, which by default kills the process; when it is
  // ignored, the write fails with an error instead. The tracker inherits what the trap sets, so
  // the two cases cover both ways, and both must end in exit status 1 and the same message.
  const Case cases[] = {
      {"output.txt a directory", "rm output.txt && mkdir output.txt && " + tracker,
       "Error opening output file output.txt! Is a directory; nothing is tracked."},
      {"output.txt the images list", "rm output.txt && ln -s images.txt output.txt && " + tracker,
       "Error opening output file output.txt! It is images.txt, which the run uses; nothing is "
       "tracked."},
      {"a full disk", "rm output.txt && ln -s /dev/full output.txt && " + tracker,
       "Error writing output file output.txt! No space left on device; the run stops with no line"},
      // Quiet, so that the limit is met by output.txt and not by the commentary.
      {"a file-size limit", "ulimit -f 1 && " + tracker + " --quiet",
       "Error writing output file output.txt! File too large; the run stops with the lines of "
       "frames 1 to "},
      {"a file-size limit, SIGXFSZ ignored", "ulimit -f 1 && trap '' XFSZ && " + tracker + " --quiet",
       "Error writing output file output.txt! File too large; the run stops with the lines of "
       "frames 1 to "},
      {"a trace on a full disk", "TRACKER_TRACE=/dev/full " + tracker,
       "Error: cannot write the trace /dev/full: No space left on device; the run stops with the "
       "line of frame 1 in the output."},
      {"a trace over the region", "TRACKER_TRACE=region.txt " + tracker,
       "Error: cannot write the trace region.txt: the run already uses it; the run stops"},
      {"a trace over the output", "ln -sf output.txt t && TRACKER_TRACE=t " + tracker,
       "Error: cannot write the trace t: it is output.txt, which the run uses; the run stops"},
      // The settings stay as they were: the status is the tracker's only if they do.
      {"a trace over the settings",
       "printf '%%YAML:1.0\\nhmm_minTransition: 0\\n' > s.yml && TRACKER_TRACE=s.yml " + tracker +
           " --quiet --config s.yml; status=$? && grep -q hmm_ s.yml && exit $status",
       "Error: cannot write the trace s.yml: the run already uses it; the run stops"},
      {"a trace in no folder", "TRACKER_TRACE=none/trace " + tracker,
       "Error: cannot write the trace none/trace: No such file or directory; the run stops"},
  };
  for (const auto& c : cases) {
    // Has to come before the writes: output.txt may still be a directory or a link from the case
    // before, and writing through a link to images.txt would change the list. The rm takes away
    // the link, not its target. The empty file made next lets the rm at the start of some commands
    // succeed.
    std::system(("rm -rf '" + dir.file("output.txt") + "'").c_str());
    dir.write("output.txt", "");
    dir.write("region.txt", "10,10,20,15\n");
    dir.write("images.txt", list);
    // The parentheses run the command in a subshell, so its limit, trap and exit end with it.
    const std::string err = runIn(dir, "(" + c.command + ")");
    EXPECT_NE(err.find("[exit status 256]"), std::string::npos) << c.name << err;
    EXPECT_EQ(splitLines(err).size(), 3u) << c.name << err;  // the line, "", the status
    // Only the start is compared, since some messages go on with what varies, such as the number
    // of the last frame written under the file-size limit.
    EXPECT_EQ(err.rfind(c.message, 0), 0u) << c.name << err;
    // Through a link the name leads to /dev/full, which gives zero bytes without end, or to
    // images.txt, which is compared below.
    if (!std::filesystem::is_symlink(dir.file("output.txt"))) {
      EXPECT_TRUE(wholeLines(dir.read("output.txt"))) << c.name;
    }
    EXPECT_EQ(dir.read("images.txt"), list) << c.name;
    EXPECT_EQ(dir.read("region.txt"), "10,10,20,15\n") << c.name;
  }
}

// With a tracked side that reduces them, JPEG frames are decoded reduced, and
// the regions still come in the frame's pixels.
TEST_F(TrackerRun, ReducedFramesGiveRegionsInTheFramesPixels) {
  const SyntheticSpec spec = reducibleSequenceSpec(10);
  const SyntheticSequence sequence(spec);
  std::string list;
  for (int i = 0; i < spec.frames; ++i)
    list += dir.image("s" + std::to_string(i) + ".jpg", sequence.frame(i).image) + "\n";
  const cv::Rect2f first = sequence.frame(0).object;
  dir.write("reduced.yml", "%YAML:1.0\nfusion_trackedSide: 256\n");
  dir.write("region.txt", std::to_string(first.x) + "," + std::to_string(first.y) + "," +
                              std::to_string(first.width) + "," + std::to_string(first.height) + "\n");
  dir.write("images.txt", list);
  const std::string err = runIn(dir, tracker + " --quiet --config reduced.yml");
  // An empty text also rules out a failed run, as that would add its exit status.
  EXPECT_EQ(err, "");
  const std::vector<std::string> lines = dir.outputLines();
  ASSERT_EQ(lines.size(), size_t(spec.frames));
  // Starts at 1 because the first line only gives back the region that was passed in.
  for (int i = 1; i < spec.frames; ++i) {
    float x[4], y[4];
    ASSERT_EQ(std::sscanf(lines[i].c_str(), "%f,%f,%f,%f,%f,%f,%f,%f", &x[0], &y[0], &x[1], &y[1],
                          &x[2], &y[2], &x[3], &y[3]),
              8);
    // The smallest and largest coordinates give the box around the four corners, whatever their
    // order.
    const cv::Rect2f found(cv::Point2f(*std::min_element(x, x + 4), *std::min_element(y, y + 4)),
                           cv::Point2f(*std::max_element(x, x + 4), *std::max_element(y, y + 4)));
    const cv::Rect2f truth = sequence.frame(i).object;
    // The two checks work together: the first wants over 0.7 of the object covered, the second
    // keeps a huge box from passing that way. Regions left in the pixels of a frame reduced to
    // half would have a quarter of the area, so an object of 100 by 100 would be covered by 2500
    // at most, short of 7000.
    EXPECT_GT((truth & found).area(), 0.7 * truth.area()) << "frame " << i + 1;
    EXPECT_LT(found.area(), 1.5 * truth.area()) << "frame " << i + 1;
  }
}

TEST_F(TrackerRun, ConfigurationFileIsReadAndBadUsageExitsTwo) {
  dir.write("settings.yml", "%YAML:1.0\nfot_klt_winSize: 7\n");
  dir.write("region.txt", "10,10,20,15\n");
  dir.write("images.txt", good + "\n" + good2 + "\n");
  std::string err = runIn(dir, tracker + " --config settings.yml");
  EXPECT_EQ(err.find("exit status"), std::string::npos) << err;
  const std::string log = dir.read("stdout.txt");
  // A key left out of the file is noted on standard output, and the one that is given must not be.
  EXPECT_NE(log.find("Parameter \"fot_klt_maxLevel\" not specified in file."), std::string::npos);
  EXPECT_EQ(log.find("Parameter \"fot_klt_winSize\""), std::string::npos);
  EXPECT_EQ(dir.outputLines().size(), 2u);

  // In turn: an option without its value, an unknown option, a bare word, a word too many, and
  // --profile without a value and given twice.
  for (const std::string args : {" --config", " --bogus", " region.txt", " --config a b",
                                  " --profile", " --profile default --profile default"}) {
    err = runIn(dir, tracker + args);
    EXPECT_NE(err.find("usage: tracker"), std::string::npos) << args << err;
    EXPECT_NE(err.find("[exit status 512]"), std::string::npos) << args << err;
  }
  // A settings file that is not there or does not parse is not taken for the defaults.
  dir.write("broken.yml", "%YAML:1.0\nfot_klt_winSize: [1, 2\n  : :\n");
  // This one is well-formed YAML, but a list at the top level has no keys to look up.
  dir.write("list.yml", "%YAML:1.0\n- fot_klt_winSize: 5\n");
  for (const std::string file : {"missing.yml", "broken.yml", "list.yml"}) {
    err = runIn(dir, tracker + " --config " + file);
    EXPECT_NE(err.find("tracker: cannot "), std::string::npos) << file << err;
    EXPECT_NE(err.find(file), std::string::npos) << err;
    EXPECT_NE(err.find("[exit status 512]"), std::string::npos) << file << err;
  }
}

// A bad profile or setting is one line on standard error and exit status 2,
// before any frame.
TEST_F(TrackerRun, ProfileOptionPicksTheSettingsAndBadOnesExitTwo) {
  dir.write("region.txt", "10,10,20,15\n");
  dir.write("images.txt", good + "\n" + good2 + "\n");
  dir.write("default.yml", "%YAML:1.0\nprofile: default\n");
  dir.write("fast.yml", "%YAML:1.0\nprofile: fast\n");
  dir.write("trackers.yml", "%YAML:1.0\nfot_numberOfLocalTrackers: abc\n");
  dir.write("window.yml", "%YAML:1.0\nfot_klt_winSize: -3\n");
  std::string err = runIn(dir, tracker + " --profile specified --quiet");
  EXPECT_EQ(err.find("exit status"), std::string::npos) << err;
  EXPECT_EQ(dir.outputLines().size(), 2u);
  struct Case {
    const char* args;
    const char* message;
  };
  // A wrong profile name is reported differently from the command line and from a file. The second
  // case names two profiles that are both known, and is refused because they disagree.
  for (const Case& c :
       {Case{" --profile fast", "tracker: unknown profile fast; profiles are default, specified\n"},
        Case{" --profile specified --config default.yml",
             "tracker: --profile specified but default.yml picks the profile default\n"},
        Case{" --config fast.yml",
             "tracker: the configuration file fast.yml cannot be used: profile is \"fast\"; it is "
             "one of default, specified\n"},
        Case{" --config trackers.yml",
             "tracker: the configuration file trackers.yml cannot be used: fot_numberOfLocalTrackers "
             "is \"abc\"; it takes whole numbers from 1 to 10000\n"},
        Case{" --config window.yml",
             "tracker: the configuration file window.yml cannot be used: fot_klt_winSize is -3; it "
             "takes whole numbers from 3 to 255\n"}}) {
    // The run with the specified profile above left two lines in output.txt; without this they
    // would be taken for output of the refused run.
    std::remove(dir.file("output.txt").c_str());
    err = runIn(dir, tracker + c.args);
    // The whole text is compared, so a refusal is exactly one line. The message ends with its own
    // newline, and the status follows after another.
    EXPECT_EQ(err, c.message + std::string("\n[exit status 512]")) << c.args;
    EXPECT_TRUE(dir.outputLines().empty()) << c.args;
  }
}

}  // namespace
