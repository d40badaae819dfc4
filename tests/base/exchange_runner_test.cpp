/*
 * Runs runExchange on region, image-list and output files in an ExchangeFolder, with fake trackers
 * that record what they are handed. Frames are filled with one grey value, so a single pixel tells
 * which frame reached the tracker, and the box moves one pixel per call, so an output line tells
 * how many calls came before it. The tests compare the tracker's record, the output lines and
 * standard error, reading the output once the VOT object is gone. Subclasses of the recorder raise
 * a signal or fail mid-run, and the last test checks regionTrackable alone.
 */
#include "base/exchange_runner.h"

#include <csignal>

#include "base/lost_output.h"
#include "base/region_limits.h"
#include "base/stop_signals.h"

#include <gtest/gtest.h>

#include "exchange_folder.h"
#include "reduced_frames.h"
#include "base/vot.h"

namespace {

// Records what the driver hands to the tracker and moves the region by one
// pixel per tracked frame, so every output line shows where it came from.
class RecordingTracker : public FrameTracker {
 public:
  void init(cv::Mat& image, BBox& region) override {
    initFrameValue = image.at<cv::Vec3b>(0, 0)[0];
    current = region;
  }
  BBox track(cv::Mat& image) override {
    tracked.push_back(image.at<cv::Vec3b>(0, 0)[0]);
    current.tl.x += 1;
    current.tr.x += 1;
    current.bl.x += 1;
    current.br.x += 1;
    return current;
  }
  // No pixel has the value -1, so it still being here after a run proves that init was never
  // called.
  int initFrameValue = -1;
  std::vector<int> tracked;
  BBox current;
};

// A uniform frame lets the recorder identify it from pixel (0, 0); the size can be changed to make
// a frame that does not fit the others.
cv::Mat marked(int value, int width = 40, int height = 30) {
  return cv::Mat(height, width, CV_8UC3, cv::Scalar::all(value));
}

struct ExchangeRun {
  std::vector<std::string> lines;
  RecordingTracker tracker;
  std::string err;
  // Neither 0 (ran to the end) nor a signal number, so a value that was never set cannot pass for
  // a result.
  int stoppedBy = -1;
};

ExchangeRun run(ExchangeFolder& dir, const std::string& region, const std::string& images) {
  dir.write("region.txt", region);
  dir.write("images.txt", images);
  ExchangeRun r;
  ::testing::internal::CaptureStderr();
  {
    // The inner scope destroys vot before the output is read back, and the capture around it also
    // takes what its constructor prints.
    VOT vot(dir.file("region.txt"), dir.file("images.txt"), dir.file("output.txt"));
    r.stoppedBy = runExchange(vot, r.tracker).signal;
  }
  r.err = ::testing::internal::GetCapturedStderr();
  r.lines = dir.outputLines();
  return r;
}

TEST(ExchangeRunner, TracksEveryLaterFrameOnce) {
  ExchangeFolder dir;
  std::string list;
  for (int k = 1; k <= 4; ++k) list += dir.image(std::to_string(k) + ".png", marked(k * 10)) + "\n";
  ExchangeRun r = run(dir, "10,20,5,5\n", list);
  ASSERT_EQ(r.lines.size(), 4u);
  // The first line gives the start region from the bottom left corner, while tracked lines start
  // at the top left: x 10 to 15 and y 20 to 25 here, then one pixel further right.
  EXPECT_EQ(r.lines[0], "10,25,10,20,15,20,15,25");
  EXPECT_EQ(r.lines[1], "11,20,16,20,16,25,11,25");
  EXPECT_EQ(r.tracker.initFrameValue, 10);
  // The first frame goes to init alone, so track sees only the values 20, 30 and 40.
  EXPECT_EQ(r.tracker.tracked, (std::vector<int>{20, 30, 40}));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.stoppedBy, 0);
}

TEST(ExchangeRunner, UnusableFramesKeepThePreviousRegionAndNeverReachTheTracker) {
  ExchangeFolder dir;
  const std::string a = dir.image("a.png", marked(10)), b = dir.image("b.png", marked(20));
  const std::string small = dir.image("small.png", marked(30, 20, 10));
  const std::string d = dir.image("d.png", marked(40));
  // An empty line, a missing file, a frame of another size, then a good one.
  ExchangeRun r = run(dir, "10,20,5,5\n", a + "\n" + b + "\n\n" + dir.file("missing.png") + "\n" + small +
                                       "\n" + d + "\n");
  ASSERT_EQ(r.lines.size(), 6u);
  EXPECT_EQ(r.tracker.tracked, (std::vector<int>{20, 40}));
  EXPECT_EQ(r.lines[2], r.lines[1]);
  EXPECT_EQ(r.lines[3], r.lines[1]);
  EXPECT_EQ(r.lines[4], r.lines[1]);
  // The box is at 12 and not 15: of the five frames after the first, only b and d reached track,
  // and each moved it by one from 10.
  EXPECT_EQ(r.lines[5], "12,20,17,20,17,25,12,25");
  EXPECT_NE(r.err.find("Frame 3 is empty or unreadable"), std::string::npos);
  EXPECT_NE(r.err.find("Frame 5 is 20x10 instead of 40x30"), std::string::npos);
}

// A tracker that tracks reduced frames gets its JPEG frames decoded reduced,
// with their own size beside; other files come whole, and a frame's size is
// its own, however it was read.
TEST(ExchangeRunner, ATrackerOfReducedFramesGetsThemWithTheirOwnSize) {
  ExchangeFolder dir;
  const cv::Size frame(1024, 768), quarter(256, 192);
  const std::string list = dir.image("a.jpg", marked(10, 1024, 768)) + "\n" +
                           dir.image("b.png", marked(20, 1024, 768)) + "\n" +
                           dir.image("c.jpg", marked(30, 1000, 768)) + "\n" +
                           dir.image("d.jpg", marked(40, 1024, 768)) + "\n";
  dir.write("region.txt", "10,20,500,300\n");
  dir.write("images.txt", list);
  const auto sizes = std::make_shared<FrameSizes>();
  ReducedFrameRecorder<RecordingTracker> tracker(sizes);
  ::testing::internal::CaptureStderr();
  {
    VOT vot(dir.file("region.txt"), dir.file("images.txt"), dir.file("output.txt"));
    runExchange(vot, tracker);
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Three entries for four files: a.jpg and d.jpg come at a quarter, the PNG comes whole, and
  // c.jpg is turned away for its own width of 1000 before the tracker sees it.
  EXPECT_EQ(*sizes, (FrameSizes{{quarter, frame}, {frame, frame}, {quarter, frame}}));
  EXPECT_EQ(tracker.tracked, (std::vector<int>{20, 40}));
  EXPECT_NE(err.find("Frame 3 is 1000x768 instead of 1024x768"), std::string::npos) << err;
  EXPECT_EQ(dir.outputLines().size(), 4u);
}

TEST(ExchangeRunner, UnusableFirstFrameStartsTheTrackerOnTheFirstUsableOne) {
  ExchangeFolder dir;
  const std::string b = dir.image("b.png", marked(20)), c = dir.image("c.png", marked(30));
  ExchangeRun r = run(dir, "10,20,5,5\n", dir.file("missing.png") + "\n" + b + "\n" + c);
  ASSERT_EQ(r.lines.size(), 3u);
  EXPECT_EQ(r.tracker.initFrameValue, 20);
  EXPECT_EQ(r.tracker.tracked, (std::vector<int>{30}));
  // The frame that starts the tracker repeats the given region unmoved; the first shift shows one
  // line later. The missing first frame still has its line, which makes three.
  EXPECT_EQ(r.lines[1], "10,20,15,20,15,25,10,25");
  EXPECT_EQ(r.lines[2], "11,20,16,20,16,25,11,25");
}

TEST(ExchangeRunner, RegionWithoutPixelsIsRepeatedAndNeverTracked) {
  // On a 40x30 frame these lie beyond the right and bottom edges, have no width, or end at -20
  // before the top left corner; the list of six numbers has to end in the same message.
  for (const std::string region : {"100,100,5,5\n", "10,20,0,8\n", "-30,-30,10,10\n",
                                   "1,2,3,4,5,6\n"}) {
    ExchangeFolder dir;
    const std::string a = dir.image("a.png", marked(10)), b = dir.image("b.png", marked(20));
    ExchangeRun r = run(dir, region, a + "\n" + b + "\n");
    ASSERT_EQ(r.lines.size(), 2u) << region;
    EXPECT_EQ(r.tracker.initFrameValue, -1) << region;
    EXPECT_TRUE(r.tracker.tracked.empty()) << region;
    EXPECT_NE(r.err.find("covers no pixel"), std::string::npos) << region;
  }
}

// Signals the driver as a user would, in the middle of the second tracked frame.
class SignalledTracker : public RecordingTracker {
 public:
  explicit SignalledTracker(int signal) : signal(signal) {}
  BBox track(cv::Mat& image) override {
    // The base class has recorded one frame by now, so this is the second call to track, on frame
    // 3. The raise returns once the handler has run, and the frame is then tracked to its end.
    if (tracked.size() == 1) std::raise(signal);
    return RecordingTracker::track(image);
  }
  int signal;
};

TEST(ExchangeRunner, TermAndIntStopAfterTheFrameUnderWayWithItsLine) {
  for (const int signal : {SIGTERM, SIGINT}) {
    ExchangeFolder dir;
    std::string list;
    for (int k = 1; k <= 6; ++k) list += dir.image(std::to_string(k) + ".png", marked(k)) + "\n";
    dir.write("region.txt", "10,20,5,5\n");
    dir.write("images.txt", list);
    SignalledTracker tracker(signal);
    ::testing::internal::CaptureStderr();
    int stoppedBy;
    {
      VOT vot(dir.file("region.txt"), dir.file("images.txt"), dir.file("output.txt"));
      stoppedBy = runExchange(vot, tracker).signal;
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(stoppedBy, signal);
    EXPECT_EQ(tracker.tracked.size(), 2u);
    // Frame 1 started the tracker and frames 2 and 3 were tracked, so three lines stand although
    // six frames are listed.
    EXPECT_EQ(dir.outputLines().size(), 3u);
    EXPECT_NE(err.find(std::string("Stopped by ") + signalName(signal) + " after frame 3;"),
              std::string::npos)
        << err;
    // The handlers are gone with the run.
    struct sigaction now {};
    // With a null new action, sigaction only reports the current one and changes nothing.
    sigaction(signal, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
  }
}

// An output of the tracker's own (a trace) that fails on the second tracked
// frame stops the run after that frame's line; a tracker that throws there
// (OpenCV's text runs over lines) stops it before. One line, status 1.
class FailingTracker : public RecordingTracker {
 public:
  explicit FailingTracker(bool throws) : throws(throws) {}
  BBox track(cv::Mat& image) override {
    // Thrown before the base class records the frame, so frame 3 leaves no line and the output
    // ends with frame 2.
    if (tracked.size() == 1 && throws)
      throw cv::Exception(cv::Error::StsAssert, "ptr", "get", "file.cpp", 147);
    // The loss is only recorded here; tracking goes on and returns a region, so frame 3 still gets
    // its line before the run stops.
    if (tracked.size() == 1) recordLostOutput("the trace t.jsonl", "No space left on device");
    return RecordingTracker::track(image);
  }
  bool throws;
};

TEST(ExchangeRunner, ALostOutputOrAFailedTrackerStopsTheRunWithOneLine) {
  const struct {
    bool throws;
    std::string message;
    // Lines expected in the output: 3 when frame 3 was tracked before the stop, 2 when the tracker
    // threw on it.
    size_t lines;
  } cases[] = {
      {false,
       "Error: cannot write the trace t.jsonl: No space left on device; the run stops with the "
       "lines of frames 1 to 3 in the output.\n",
       3},
      {true,
       "Error: the tracker failed on frame 3: OpenCV: ptr in get; the run stops with the lines of "
       "frames 1 to 2 in the output.\n",
       2},
  };
  for (const auto& c : cases) {
    ExchangeFolder dir;
    std::string list;
    for (int k = 1; k <= 6; ++k) list += dir.image(std::to_string(k) + ".png", marked(k)) + "\n";
    dir.write("region.txt", "10,20,5,5\n");
    dir.write("images.txt", list);
    FailingTracker tracker(c.throws);
    ::testing::internal::CaptureStderr();
    ExchangeEnd end;
    {
      VOT vot(dir.file("region.txt"), dir.file("images.txt"), dir.file("output.txt"));
      end = runExchange(vot, tracker);
    }
    // Compared whole rather than searched, so a second message or a changed frame range fails the
    // test.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(end.status, failedRunStatus);
    EXPECT_EQ(dir.outputLines().size(), c.lines);
  }
}

TEST(RegionTrackable, NeedsOneWholePixelInsideAndAtMostFourFrameSides) {
  const cv::Size frame(40, 30);
  // Corners go in the order top left, top right, bottom left, bottom right, which differs from the
  // order of the output lines.
  auto box = [](float x0, float y0, float x1, float y1) {
    return BBox{{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
  };
  EXPECT_TRUE(regionTrackable(box(0, 0, 1, 1), frame));
  // Reaching outside is allowed as long as enough remains: here 5x5 pixels are inside.
  EXPECT_TRUE(regionTrackable(box(-10, -10, 5, 5), frame));
  // Only the strip from 39.5 to 40 is inside, half a pixel wide.
  EXPECT_FALSE(regionTrackable(box(39.5f, 0, 45, 10), frame));
  EXPECT_FALSE(regionTrackable(box(5, 5, 5, 20), frame));
  EXPECT_FALSE(regionTrackable(box(0, 0, NAN, 10), frame));
  // Exactly four frame sides each way: -60 to 100 is 160 = 4 x 40, and -45 to 75 is 120 = 4 x 30.
  // The next case is one pixel wider and fails.
  EXPECT_TRUE(regionTrackable(box(-60, -45, 100, 75), frame));
  EXPECT_FALSE(regionTrackable(box(0, 0, 161, 10), frame));
  EXPECT_FALSE(regionTrackable(box(0, 0, 10, 1e9f), frame));
}

}  // namespace
