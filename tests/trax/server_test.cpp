#include "trax/server.h"

#include <deque>
#include <stdexcept>

#include <gtest/gtest.h>

#include "exchange_folder.h"
#include "reduced_frames.h"

namespace {

// Reads the lines it was given, records what it is sent.
class ScriptedChannel : public trax::Channel {
 public:
  explicit ScriptedChannel(std::deque<std::string> input) : input_(std::move(input)) {}
  Read readLine(std::string& line) override {
    // A script that runs out reads as the end of the stream, so it needs no closing quit.
    if (input_.empty()) return Read::end;
    line = input_.front();
    input_.pop_front();
    return Read::line;
  }
  bool writeLine(const std::string& line) override {
    sent.push_back(line);
    return true;
  }
  std::vector<std::string> sent;

 private:
  std::deque<std::string> input_;
};

// Moves its region one pixel right per frame; throws on a frame whose first
// pixel is 99.
class StepTracker : public FrameTracker {
 public:
  void init(cv::Mat&, BBox& region) override { region_ = region; }
  BBox track(cv::Mat& image) override {
    if (image.at<cv::Vec3b>(0, 0)[0] == 99) throw std::runtime_error("broken frame");
    // The moved corners are kept, so steps add up over frames: a left edge at 2 is reported at 3,
    // then at 4.
    for (cv::Point2f* p : {&region_.tl, &region_.tr, &region_.bl, &region_.br}) p->x += 1;
    return region_;
  }

 private:
  BBox region_;
};

struct Served {
  int status;
  std::vector<std::string> sent;
  int trackers;
  std::string err;
};

Served serve(std::deque<std::string> input) {
  ScriptedChannel channel(std::move(input));
  int made = 0;
  const trax::TrackerFactory factory = [&made] {
    ++made;
    return std::make_unique<StepTracker>();
  };
  ::testing::internal::CaptureStderr();
  const int status = trax::serveSession(channel, factory, {"step", "step-1"});
  // Fetching the captured text also ends the capture, and gtest allows one at a time.
  return {status, channel.sent, made, ::testing::internal::GetCapturedStderr()};
}

TEST(TraxServer, EveryInitializeStartsAFreshTrackerAndEveryMessageGetsItsState) {
  ExchangeFolder dir;
  const std::string a = "file://" + dir.image("a.png", cv::Mat(20, 30, CV_8UC3, cv::Scalar::all(1)));
  const Served s = serve({"@@TRAX:initialize " + a + " 2,3,4,5", "not protocol",
                          "@@TRAX:frame " + a, "@@TRAX:frame " + a,
                          "@@TRAX:initialize " + a + " 1,1,5,1,5,4,1,4 extra=1",
                          "@@TRAX:frame " + a + " trax.time=0", "@@TRAX:quit"});
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.trackers, 2);
  EXPECT_EQ(s.err, "");
  // The line that is not protocol gets no reply. Rectangle 2,3,4,5 spans x 2 to 6 and y 3 to 8;
  // its initialize reply starts at the bottom-left corner, the tracked states at the top-left.
  const std::vector<std::string> expected = {
      "@@TRAX:hello trax.version=3 trax.name=step trax.identifier=step-1 trax.image=path "
      "trax.region=rectangle,polygon trax.channels=color",
      "@@TRAX:state 2,8,2,3,6,3,6,8",
      "@@TRAX:state 3,3,7,3,7,8,3,8",
      "@@TRAX:state 4,3,8,3,8,8,4,8",
      "@@TRAX:state 1,1,5,1,5,4,1,4",
      "@@TRAX:state 2,1,6,1,6,4,2,4",
  };
  EXPECT_EQ(s.sent, expected);
}

TEST(TraxServer, ATrackerThatThrowsEndsTheSessionCleanly) {
  ExchangeFolder dir;
  const std::string a = "file://" + dir.image("a.png", cv::Mat(20, 30, CV_8UC3, cv::Scalar::all(1)));
  // PNG is lossless, so the 99 reaches the tracker exactly and makes it throw.
  const std::string bad = "file://" + dir.image("b.png", cv::Mat(20, 30, CV_8UC3, cv::Scalar::all(99)));
  const Served s = serve({"@@TRAX:initialize " + a + " 2,3,4,5", "@@TRAX:frame " + bad});
  EXPECT_EQ(s.status, 1);
  // The hello, the state answering initialize, and the quit that carries the error.
  ASSERT_EQ(s.sent.size(), 3u);
  EXPECT_EQ(s.sent.back(), "@@TRAX:quit \"trax.error=the tracker failed: broken frame\"");
  EXPECT_EQ(s.err, "TraX session failed: the tracker failed: broken frame\n");
}

// The frames of a tracker that tracks reduced frames are read reduced, with
// their own size beside.
TEST(TraxServer, ATrackerOfReducedFramesGetsThemWithTheirOwnSize) {
  ExchangeFolder dir;
  const std::string a =
      "file://" + dir.image("a.jpg", cv::Mat(768, 1024, CV_8UC3, cv::Scalar::all(1)));
  ScriptedChannel channel(
      {"@@TRAX:initialize " + a + " 200,300,400,500", "@@TRAX:frame " + a, "@@TRAX:quit"});
  const auto sizes = std::make_shared<FrameSizes>();
  const trax::TrackerFactory factory = [sizes] {
    return std::make_unique<ReducedFrameRecorder<StepTracker>>(sizes);
  };
  EXPECT_EQ(trax::serveSession(channel, factory, {"step", "step-1"}), 0);
  // The reduced size comes first, a quarter of 1024 by 768 each way, then the frame's own;
  // initialize and frame add one pair each.
  const std::pair<cv::Size, cv::Size> reduced{{256, 192}, {1024, 768}};
  EXPECT_EQ(*sizes, (FrameSizes{reduced, reduced}));
  ASSERT_EQ(channel.sent.size(), 3u);
  // Still in full-size pixels: x 200 to 600 moves to 201 to 601, while y stays 300 to 800.
  EXPECT_EQ(channel.sent[2], "@@TRAX:state 201,300,601,300,601,800,201,800");
}

}  // namespace
