// Runs of the `track-video` binary: on a video it must give the regions that the
// file exchange gives on the same frames as the video decoder returns them.
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include "drawing/video_writer.h"
#include "exchange_folder.h"
#include "synthetic/synthetic_sequence.h"
#include "text_files.h"

namespace {

const std::string trackVideo = TRACK_VIDEO_BINARY;
const std::string tracker = TRACKER_BINARY;

// Writes `frames` as an H.264 video; false when no encoder opens.
bool writeVideo(const std::string& path, const std::vector<cv::Mat>& frames) {
  // The size comes from the first frame, so the list must not be empty and the frames should share
  // one size. The writer closes the file when it goes out of scope, so the video is complete once
  // this returns.
  cv::VideoWriter writer;
  std::string error;
  if (!openVideo(writer, path, 25, frames.front().size(), error)) return false;
  for (const auto& f : frames) writer.write(f);
  return true;
}

// The frames as the video decoder gives them, written losslessly as PNG.
std::vector<std::string> decodedFrames(const ExchangeFolder& dir, const std::string& video) {
  // H.264 changes pixel values, so the exchange has to be fed these decoded frames; on the
  // original images its regions could differ from those of the video.
  cv::VideoCapture capture(video, cv::CAP_FFMPEG);
  std::vector<std::string> paths;
  // The names count from 1, decoded-1.png being the first, and the list keeps the order of the
  // video.
  for (cv::Mat frame; capture.read(frame);)
    paths.push_back(dir.image("decoded-" + std::to_string(paths.size() + 1) + ".png", frame));
  return paths;
}

// The exchange's result lines for `paths` from `region`, tracker run with `options`.
std::vector<std::string> exchange(const std::string& region, const std::vector<std::string>& paths,
                                  const std::string& options = "") {
  // Each call has a folder of its own, so its region.txt and images.txt do not mix with the files
  // of the test. The tracker therefore runs in another directory than the test's, and paths in the
  // list or in the options must be absolute.
  ExchangeFolder dir;
  std::string list;
  for (const auto& p : paths) list += p + "\n";
  dir.write("region.txt", region + "\n");
  dir.write("images.txt", list);
  const std::string err = runIn(dir, tracker + options);
  EXPECT_EQ(err.find("exit status"), std::string::npos) << err;
  return dir.outputLines();
}

int frameCount(const std::string& video) {
  cv::VideoCapture capture(video, cv::CAP_FFMPEG);
  // Frames are counted by decoding them, so a frame that cannot be played back does not count,
  // whatever the file's header says.
  int n = 0;
  for (cv::Mat frame; capture.read(frame);) ++n;
  return n;
}

std::vector<cv::Mat> syntheticFrames(int count) {
  SyntheticSpec spec;
  spec.frames = count;
  spec.width = 160;
  spec.height = 120;
  spec.objectWidth = 40;
  spec.objectHeight = 30;
  // With the start set to the count, which is one past the last index, the occlusion stays outside
  // the sequence.
  spec.occlusionStart = count;
  const SyntheticSequence sequence(spec);
  std::vector<cv::Mat> frames;
  for (int k = 0; k < count; ++k) frames.push_back(sequence.frame(k).image);
  return frames;
}

// track-video against the exchange on the decoded frames: all of them from
// `box`, and `count` from frame `start` on from `startBox`. The annotated video
// has one frame per region line.
void expectExchangeRegions(const std::vector<cv::Mat>& frames, const std::string& box, int start,
                           const std::string& startBox, int count) {
  ExchangeFolder dir;
  const std::string video = dir.file("input.mp4");
  ASSERT_TRUE(writeVideo(video, frames));
  const std::vector<std::string> decoded = decodedFrames(dir, video);
  // The line-by-line comparisons rest on one decoded image for each frame written, so the test
  // stops here if the decoder dropped or added any.
  ASSERT_EQ(decoded.size(), frames.size());

  // The file names are relative because the command runs inside the folder.
  std::string err = runIn(dir, trackVideo + " input.mp4 --box " + box +
                                   " --output regions.txt --annotated annotated.mp4");
  EXPECT_EQ(err.find("exit status"), std::string::npos) << err;
  // With --output the regions go to the file, and standard output must stay empty.
  EXPECT_EQ(dir.read("stdout.txt"), "");
  EXPECT_EQ(splitLines(dir.read("regions.txt")), exchange(box, decoded));
  EXPECT_EQ(frameCount(dir.file("annotated.mp4")), int(frames.size()));

  // From a later frame, to standard output.
  err = runIn(dir, trackVideo + " input.mp4 --box=" + startBox + " --start " + std::to_string(start) +
                       " --frames " + std::to_string(count));
  EXPECT_EQ(err.find("exit status"), std::string::npos) << err;
  // --start counts from 1 and the vector from 0. Start 4 with count 5 takes decoded[3] to
  // decoded[7], which are frames 4 to 8. The caller has to keep start - 1 + count within the
  // number of frames.
  const std::vector<std::string> later(decoded.begin() + start - 1, decoded.begin() + start - 1 + count);
  EXPECT_EQ(splitLines(dir.read("stdout.txt")), exchange(startBox, later));
}

TEST(TrackVideo, SyntheticVideoGivesTheExchangesRegions) {
  // The later start is given as a polygon of four corners, so both forms that --box accepts are
  // run.
  expectExchangeRegions(syntheticFrames(12), "60,45,40,30", 4,
                        "94.6049,35.1736,144.581,35.1736,144.581,72.6555,94.6049,72.6555", 5);
}

TEST(TrackVideo, SharedSequenceVideoGivesTheExchangesRegions) {
  const std::string sequence = std::string(TRACKER_SEQUENCES_DIR) + "/book";
  // The shared sequences may not be present on every machine; without the ground truth file the
  // test is skipped, not failed.
  if (!std::filesystem::exists(sequence + "/groundtruth.txt")) GTEST_SKIP() << "no " << sequence;
  std::vector<cv::Mat> frames;
  for (int k = 1; k <= 30; ++k) {
    char name[32];
    std::snprintf(name, sizeof(name), "/color/%08d.jpg", k);
    frames.push_back(cv::imread(sequence + name, cv::IMREAD_COLOR));
  }
  std::ifstream truth(sequence + "/groundtruth.txt");
  // Line n of the ground truth belongs to frame n, so five lines are enough: boxes[0] starts frame
  // 1 and boxes[4] starts frame 5, the start passed below.
  std::vector<std::string> boxes(5);
  for (auto& line : boxes) std::getline(truth, line);
  expectExchangeRegions(frames, boxes[0], 5, boxes[4], 20);
}

TEST(TrackVideo, FolderWithABrokenImageKeepsThePreviousRegionAndCsvNumbersFrames) {
  ExchangeFolder dir;
  std::filesystem::create_directory(dir.file("frames"));
  std::vector<std::string> paths;
  const std::vector<cv::Mat> frames = syntheticFrames(5);
  for (size_t k = 0; k < frames.size(); ++k)
    paths.push_back(dir.image("frames/" + std::to_string(k) + ".png", frames[k]));
  // The third image is overwritten after its path was collected, so the folder run and the
  // exchange both meet the same broken file. The message below counts from 1 and calls it frame 3.
  dir.write("frames/2.png", "not an image");
  // A file that is not an image must be passed over, not counted as a frame; the line count below
  // would show it.
  dir.write("frames/notes.txt", "not a frame");
  const std::vector<std::string> expected = exchange("60,45,40,30", paths);

  // The inner quotes keep the shell from expanding the pattern, so the program has to match the
  // files itself.
  for (const std::string input : {"frames", "'frames/*.png'"}) {
    const std::string err = runIn(dir, trackVideo + " " + input + " --box 60,45,40,30 --format csv");
    EXPECT_NE(err.find("Frame 3 is empty or unreadable"), std::string::npos) << err;
    const std::vector<std::string> csv = splitLines(dir.read("stdout.txt"));
    // A header and five frames. The broken image still gets its line, and ASSERT is needed because
    // csv is indexed below.
    ASSERT_EQ(csv.size(), 6u) << input;
    EXPECT_EQ(csv[0], "frame,x1,y1,x2,y2,x3,y3,x4,y4,milliseconds,present,confidence");
    for (size_t k = 0; k < expected.size(); ++k) {
      const std::string& line = csv[k + 1];
      // A find from the end that is limited to position 0 tests for a prefix. The line must begin
      // with the frame number, counted from 1, followed by the same corner text that the exchange
      // wrote.
      EXPECT_EQ(line.rfind(std::to_string(k + 1) + "," + expected[k] + ",", 0), 0u) << line;
      // Frame, eight corners, milliseconds, presence and confidence: the given
      // box is present for sure, the broken frame never reached the tracker.
      std::vector<std::string> fields;
      std::istringstream values(line);
      for (std::string field; std::getline(values, field, ',');) fields.push_back(field);
      // Field 0 is the frame, 1 to 8 are the corners, 9 the milliseconds, 10 the presence and 11
      // the confidence.
      ASSERT_EQ(fields.size(), 12u) << line;
      const double confidence = std::stod(fields[11]);
      // Only these two frames have values known in advance: index 0 is the given box and must read
      // 1,1, and index 2 is the broken image and must read 0,0.
      if (k == 0 || k == 2) {
        EXPECT_EQ(fields[10] + "," + fields[11], k == 0 ? "1,1" : "0,0") << line;
      }
      EXPECT_TRUE(fields[10] == "0" || fields[10] == "1") << line;
      EXPECT_TRUE(confidence >= 0 && confidence <= 1) << line;
    }
  }
}

// --profile picks the settings as for tracker, a settings file going over
// them; an unknown profile, or a file that picks another, is tracker's one
// line and exit status 2 before any frame.
TEST(TrackVideo, ProfileOptionPicksTheSettingsAsForTracker) {
  ExchangeFolder dir;
  std::filesystem::create_directory(dir.file("frames"));
  // Frames of the full synthetic size, on which the two profiles track apart.
  SyntheticSpec spec;
  // Only the frame count is changed; the size and the object keep the defaults of SyntheticSpec.
  spec.frames = 8;
  const SyntheticSequence sequence(spec);
  std::vector<std::string> paths;
  for (int k = 0; k < spec.frames; ++k)
    paths.push_back(dir.image("frames/" + std::to_string(k) + ".png", sequence.frame(k).image));
  // This file changes one setting and names no profile, so it can be combined with either. The
  // next two each name a profile and so conflict with the other one on the command line, and
  // bad.yml holds a value below the lowest allowed, 3.
  dir.write("window.yml", "%YAML:1.0\nfot_klt_winSize: 7\n");
  dir.write("default.yml", "%YAML:1.0\nprofile: default\n");
  dir.write("specified.yml", "%YAML:1.0\nprofile: specified\n");
  dir.write("bad.yml", "%YAML:1.0\nfot_klt_winSize: 0\n");
  const std::string box = "130,98,60,44";
  std::vector<std::vector<std::string>> runs;
  // The runs are, in order: no option, default, specified, and specified with the settings file.
  // The file is given by its full path because exchange() passes the same options to a tracker
  // running in another folder.
  for (const std::string& options : {std::string(), std::string(" --profile default"),
                                     std::string(" --profile specified"),
                                     " --profile specified --config " + dir.file("window.yml")}) {
    const std::string err = runIn(dir, trackVideo + " frames --box " + box + options);
    EXPECT_EQ(err.find("exit status"), std::string::npos) << options << ": " << err;
    runs.push_back(splitLines(dir.read("stdout.txt")));
    EXPECT_EQ(runs.back(), exchange(box, paths, options)) << options;
  }
  // Leaving the option out must mean the default profile.
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_NE(runs[1], runs[2]);  // else the option could go unread

  const std::pair<std::string, std::string> refused[] = {
      {" --profile fast", "unknown profile fast; profiles are default, specified"},
      {" --profile specified --config default.yml",
       "--profile specified but default.yml picks the profile default"},
      {" --profile default --config specified.yml",
       "--profile default but specified.yml picks the profile specified"},
      {" --config bad.yml",
       "the configuration file bad.yml cannot be used: fot_klt_winSize is 0; it takes whole "
       "numbers from 3 to 255"},
  };
  for (const auto& [options, message] : refused) {
    const std::string err = runIn(dir, trackVideo + " frames --box " + box + " --output out.txt" + options);
    // The whole error text is compared, so nothing may be printed before or after the one line.
    // The status is the raw wait status, and exit code 2 gives 2 * 256 = 512.
    EXPECT_EQ(err, "track-video: " + message + "\n\n[exit status 512]") << options;
    // The refusal has to come before the output is created, so no empty out.txt may be left
    // behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.txt"))) << options;
  }
}

// Stopped by SIGTERM or SIGINT, the run closes its outputs: the regions hold
// whole lines, the annotated video plays with one frame per line, and the
// program ends by the signal with a message.
TEST(TrackVideo, StoppedRunClosesItsRegionsAndVideo) {
  ExchangeFolder dir;
  // There must be enough frames that the signal arrives while work remains; with a short video the
  // run could finish first.
  const int frames = 300;
  ASSERT_TRUE(writeVideo(dir.file("input.mp4"), syntheticFrames(frames)));
  for (const int signal : {SIGTERM, SIGINT}) {
    // Lines left by the previous signal's run would satisfy waitForLines at once, and the new run
    // would be stopped before it had written anything.
    std::remove(dir.file("regions.txt").c_str());
    const pid_t pid = startIn(dir, trackVideo,
                              {"input.mp4", "--box", "60,45,40,30", "--output", "regions.txt",
                               "--annotated", "annotated.mp4"});
    ASSERT_GT(pid, 0);
    // Waiting for ten lines places the signal in the middle of tracking, after both outputs are in
    // use.
    EXPECT_TRUE(waitForLines(dir, 10, "regions.txt")) << signal;
    const int status = signalAndReap(pid, signal);
    ASSERT_NE(status, -1);
    // The process must really die by the signal, not exit with a code of its own, so that whoever
    // started it can tell that it was interrupted.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal << " " << status;

    const std::string regions = dir.read("regions.txt");
    // An empty string has no last character, so this must hold before back() is called.
    ASSERT_FALSE(regions.empty());
    EXPECT_EQ(regions.back(), '\n');
    const size_t lines = splitLines(regions).size();
    EXPECT_GE(lines, 10u);
    // Fewer lines than frames proves that the signal cut the run short.
    EXPECT_LT(lines, size_t(frames));
    // The video must have been closed properly to play back at all, and its frame count ties it to
    // the regions: both outputs stop at the same frame.
    EXPECT_EQ(frameCount(dir.file("annotated.mp4")), int(lines)) << signal;
    // The semicolon closes the number, so a message saying "after frame 120;" does not match an
    // expected 12.
    const std::string stopped = std::string("stopped by ") + (signal == SIGTERM ? "SIGTERM" : "SIGINT") +
                                " after frame " + std::to_string(lines) + ";";
    EXPECT_NE(dir.read("stderr.txt").find(stopped), std::string::npos) << dir.read("stderr.txt");
  }
}

TEST(TrackVideo, BadInputIsOneLineAndNoOutput) {
  ExchangeFolder dir;
  ASSERT_TRUE(writeVideo(dir.file("input.mp4"), syntheticFrames(3)));
  dir.write("text.mp4", "no video here");
  std::filesystem::create_directory(dir.file("empty"));
  // The messages are parts of the expected line. The box at 500,500 is well formed but lies
  // outside the 160x120 frame, and --start 9 is past the three frames of the video, so these two
  // need the input to be opened before they can be refused.
  const std::pair<std::string, std::string> cases[] = {
      {"missing.mp4 --box 1,2,3,4", "no such file: missing.mp4"},
      {"text.mp4 --box 1,2,3,4", "cannot read text.mp4 as a video"},
      {"/dev/zero --box 1,2,3,4", "cannot read /dev/zero: it is a device"},
      {"empty --box 1,2,3,4", "no image files in the folder empty"},
      {"'none*.png' --box 1,2,3,4", "no file matches none*.png"},
      {"input.mp4 --box 1,2,3", "is neither x,y,w,h nor four corners"},
      {"input.mp4 --box 10,ten,3,4", "is neither x,y,w,h nor four corners"},
      {"input.mp4 --box 0x10,0x10,0x20,0x20", "is neither x,y,w,h nor four corners"},
      {"input.mp4 --box 500,500,20,20", "covers no pixel of the 160x120 frame"},
      {"input.mp4 --box 1,2,3,4 --start 9", "input.mp4 has only 3 frames"},
  };
  for (const auto& [arguments, message] : cases) {
    // Each case asks for an output file, so that the check below can show that none was left.
    const std::string err = runIn(dir, trackVideo + " " + arguments + " --output out.txt");
    EXPECT_EQ(err.rfind("track-video: ", 0), 0u) << arguments << ": " << err;
    EXPECT_NE(err.find(message), std::string::npos) << arguments << ": " << err;
    // Input that cannot be used ends with exit code 1, seen here as the raw wait status 256.
    // Mistakes in the command line itself, further down, end with code 2 and the usage text.
    EXPECT_NE(err.find("[exit status 256]"), std::string::npos) << arguments << ": " << err;
    EXPECT_EQ(splitLines(err).size(), 3u) << arguments << ": " << err;  // the line, "", the status
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.txt"))) << arguments;
  }
  // These are wrong whatever the files contain: no box, no input, two inputs, an unknown format, a
  // start below 1, an option without a value or given twice. The quotes '' reach the program as an
  // empty argument.
  for (const std::string usage : {"input.mp4", "--box 1,2,3,4", "input.mp4 --box 1,2,3,4 --start 0",
                                  "input.mp4 --box 1,2,3,4 --format xml", "a b --box 1,2,3,4",
                                  "input.mp4 --box 1,2,3,4 --output ''",
                                  "input.mp4 --box 1,2,3,4 --annotated=", "input.mp4 --box 1,2,3,4 --config ''",
                                  "input.mp4 --box 1,2,3,4 --profile ''", "input.mp4 --box 1,2,3,4 --profile",
                                  "input.mp4 --box 1,2,3,4 --profile default --profile default"}) {
    const std::string err = runIn(dir, trackVideo + " " + usage);
    EXPECT_NE(err.find("usage: track-video"), std::string::npos) << usage << err;
    EXPECT_NE(err.find("[exit status 512]"), std::string::npos) << usage << err;
  }
}

// An output that would destroy an input, or that cannot be written, is one
// line and exit status 1; the inputs stay as they were.
TEST(TrackVideo, OutputsThatCannotBeWrittenAreOneLineAndSpareTheInputs) {
  ExchangeFolder dir;
  ASSERT_TRUE(writeVideo(dir.file("input.mp4"), syntheticFrames(30)));
  // The bytes are kept to compare with after each run. A check that the file still exists would
  // not notice that it had been truncated or rewritten.
  const std::string video = dir.read("input.mp4");
  dir.write("s.yml", "%YAML:1.0\n");
  std::filesystem::create_directory(dir.file("frames"));
  dir.image("frames/1.png", syntheticFrames(1)[0]);
  const std::string frame = dir.read("frames/1.png");
  const std::string box = " --box 60,45,40,30";
  // The same file is tried under its own name and as ./input.mp4, so comparing names as text is
  // not enough to pass. The output may clash with the video, an image of the folder, the settings
  // file or the other output. /dev/full can be opened, so that failure shows only once regions are
  // written.
  const std::pair<std::string, std::string> cases[] = {
      {"input.mp4 --output input.mp4", "cannot write the regions to input.mp4: the run already uses it"},
      {"input.mp4 --output ./input.mp4", "cannot write the regions to ./input.mp4: it is input.mp4"},
      {"input.mp4 --annotated input.mp4", "cannot write the video input.mp4: it is an input of the run"},
      {"frames --output frames/1.png", "cannot write the regions to frames/1.png: the run already"},
      {"input.mp4 --config s.yml --output s.yml", "cannot write the regions to s.yml: the run already"},
      {"input.mp4 --output out.txt --annotated ./out.txt",
       "cannot write the video ./out.txt: it is the file of the regions"},
      {"input.mp4 --output none/out.txt", "cannot write the regions to none/out.txt: No such file"},
      {"input.mp4 --output /dev/full",
       "cannot write the regions to /dev/full: No space left on device; the run stops with the "
       "regions of no frame written"},
      {"input.mp4 --annotated out", "cannot write the video out: FFmpeg writes no video by that name"},
      {"input.mp4 --annotated none/out.mp4", "cannot write the video none/out.mp4: No such file"},
      {"input.mp4 --annotated /dev/null", "cannot write the video /dev/null: it is no regular file"},
  };
  for (const auto& [arguments, message] : cases) {
    const std::string err = runIn(dir, trackVideo + " " + arguments + box);
    EXPECT_EQ(err.rfind("track-video: " + message, 0), 0u) << arguments << ": " << err;
    EXPECT_NE(err.find("[exit status 256]"), std::string::npos) << arguments << ": " << err;
    EXPECT_EQ(splitLines(err).size(), 3u) << arguments << ": " << err;  // the line, "", the status
    // The three inputs are checked after every case, including those that do not use them, so
    // damage is reported with the command that caused it.
    EXPECT_EQ(dir.read("input.mp4"), video) << arguments;
    EXPECT_EQ(dir.read("frames/1.png"), frame) << arguments;
    EXPECT_EQ(dir.read("s.yml"), "%YAML:1.0\n") << arguments;
  }
}

// Writes cut short by a full disk or the file-size limit: the regions keep
// whole lines, a video that does not play back is reported, and so is a trace.
TEST(TrackVideo, WritesCutShortAreOneLineAndLeaveWholeLines) {
  ExchangeFolder dir;
  ASSERT_TRUE(writeVideo(dir.file("input.mp4"), syntheticFrames(30)));
  const std::string run = trackVideo + " input.mp4 --box 60,45,40,30 --output out.txt";
  // Passing the limit set by ulimit -f also raises SIGXFSZ, whose default action kills the
  // process. The program has to outlive that signal to print "File too large" and exit with 1. In
  // the third case the regions fit within the larger limit and the video does not; in the last one
  // it is the trace that fails, after the first region has been written.
  const std::pair<std::string, std::string> cases[] = {
      {"ulimit -f 1 && " + run, "cannot write the regions to out.txt: File too large; the run stops"},
      {"ulimit -f 1 && " + trackVideo + " input.mp4 --box 60,45,40,30 > out.txt",
       "cannot write the regions to standard output: File too large; the run stops"},
      {"ulimit -f 20 && " + run + " --annotated a.mp4",
       "cannot write the video a.mp4: it does not play back its 30 frames"},
      {"TRACKER_TRACE=/dev/full " + run,
       "cannot write the trace /dev/full: No space left on device; the run stops with the regions of "
       "1 frame written"},
  };
  for (const auto& [command, message] : cases) {
    // Lines from the previous command would otherwise pass the checks on out.txt below.
    std::remove(dir.file("out.txt").c_str());
    // The parentheses run the command in a subshell, so the limit holds for that one run and the
    // later ones start without it.
    const std::string err = runIn(dir, "(" + command + ")");
    EXPECT_EQ(err.rfind("track-video: " + message, 0), 0u) << command << ": " << err;
    EXPECT_NE(err.find("[exit status 256]"), std::string::npos) << command << ": " << err;
    EXPECT_EQ(splitLines(err).size(), 3u) << command << ": " << err;
    const std::string regions = dir.read("out.txt");
    // Each run must have written something before it was stopped, and back() needs a string that
    // is not empty.
    ASSERT_FALSE(regions.empty()) << command;
    EXPECT_EQ(regions.back(), '\n') << command;
    // A region is eight numbers and so has seven commas. A line cut off inside the numbers would
    // have fewer, and the newline check above covers a cut within the last number.
    for (const std::string& line : splitLines(regions))
      EXPECT_EQ(std::count(line.begin(), line.end(), ','), 7) << command << ": " << line;
  }
}

}  // namespace
