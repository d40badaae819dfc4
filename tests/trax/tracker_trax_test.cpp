// Sessions of the `tracker` binary with our own client, over every transport:
// the states must be the file exchange's result lines for the same frames, and
// every bad input must end the session cleanly with one line of explanation.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "exchange_folder.h"
#include "synthetic/synthetic_sequence.h"
#include "trax/channel.h"
#include "trax_client.h"
#include "text_files.h"

namespace {

using trax::Message;
using Transport = TraxClient::Transport;

const std::string tracker = TRACKER_BINARY;

// A short synthetic sequence and the exchange's results on two stretches of
// it, the second starting again from the ground truth of a later frame.
class TraxFrames : public ::testing::Test {
 protected:
  // GoogleTest calls this once per suite, and both TraxFrames and the derived TraxSession use it.
  // It writes the sequence, then runs the tracker through the file exchange twice to get the
  // reference lines the sessions are compared with.
  static void SetUpTestSuite() {
    dir = new ExchangeFolder;
    SyntheticSpec spec;
    spec.frames = 12;
    spec.width = 160;
    spec.height = 120;
    spec.objectWidth = 40;
    spec.objectHeight = 30;
    // The value 12 is one past the last frame index, 11, so the occlusion begins after the
    // sequence has ended.
    spec.occlusionStart = spec.frames;
    // The vector is static and may still hold the paths of an earlier suite's setup. Without the
    // clear, the new paths would go after the old ones and every index below would point at a
    // deleted folder.
    frames.clear();
    const std::string sequence = dir->file("sequence");
    std::filesystem::create_directory(sequence);
    ASSERT_TRUE(SyntheticSequence(spec).write(sequence));
    // File names count from 1 and the vector from 0, so frames[0] is /color/00000001.jpg and
    // frames[11] is /color/00000012.jpg.
    for (int k = 1; k <= spec.frames; ++k) {
      char name[32];
      std::snprintf(name, sizeof(name), "/color/%08d.jpg", k);
      frames.push_back(sequence + name);
    }
    // A rectangle first, then a polygon from the ground truth. A frame that
    // cannot be read is in both the exchange's list and the session.
    frames[3] = dir->file("missing.jpg");
    truth = splitLines(dir->read("sequence/groundtruth.txt"));
    // Both ranges are half open and give seven lines. The first covers indices 0 to 6 and so meets
    // the unreadable frame at index 3; the second covers 5 to 11 and does not. Frames 5 and 6
    // belong to both stretches, with different starting regions.
    first = exchange("60,45,40,30", 0, 7);
    second = exchange(truth[5], 5, 12);
  }
  static void TearDownTestSuite() { delete dir; }

  // The exchange's result lines for frames [from, to) starting from `region`.
  static std::vector<std::string> exchange(const std::string& region, int from, int to) {
    // The list has one path per line, in tracking order. Each call overwrites region.txt and
    // images.txt in the shared folder, so the result lines are returned by value before the next
    // call replaces them.
    std::string list;
    for (int k = from; k < to; ++k) list += frames[k] + "\n";
    dir->write("region.txt", region + "\n");
    dir->write("images.txt", list);
    const std::string err = runIn(*dir, tracker);
    // A failed run shows as the words "exit status" in the text that runIn returns, so their
    // absence stands for success.
    EXPECT_EQ(err.find("exit status"), std::string::npos) << err;
    return dir->outputLines();
  }

  static std::string image(int k) { return "file://" + frames[k]; }

  // GoogleTest makes a new fixture object for each test, so whatever the tests share has to be
  // static. The folder is created in SetUpTestSuite, deleted in TearDownTestSuite, and must
  // outlive the sessions that read its images.
  static ExchangeFolder* dir;
  static std::vector<std::string> frames, truth, first, second;
};

ExchangeFolder* TraxFrames::dir = nullptr;
std::vector<std::string> TraxFrames::frames, TraxFrames::truth, TraxFrames::first,
    TraxFrames::second;

// TraxFrames already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class TraxSession : public TraxFrames, public ::testing::WithParamInterface<Transport> {};

// The regions of a session's states: one per message sent. Every state of a
// tracked frame carries the tracker's confidence, from 0 to 1; the frame that
// cannot be read has 0.
std::vector<std::string> states(TraxClient& client, const std::vector<Message>& messages) {
  // Sending and receiving go in lockstep: one message out, one answer in. That pairs each region
  // with its message and keeps the result in the order of the exchange's lines.
  std::vector<std::string> regions;
  for (const auto& m : messages) {
    client.send(m);
    const std::optional<Message> answer = client.receive();
    if (!answer || answer->name != "state" || answer->arguments.size() != 1) {
      // Stopping here avoids waiting for an answer to every remaining message. The list returned
      // is then shorter than expected, so the caller's comparison fails as well.
      ADD_FAILURE() << "no state for " << trax::formatMessage(m);
      break;
    }
    regions.push_back(answer->arguments[0]);
    const std::string* confidence = answer->property("confidence");
    if (m.name == "initialize") {
      EXPECT_EQ(confidence, nullptr) << "the initial region is given, not tracked";
      continue;
    }
    EXPECT_NE(confidence, nullptr) << trax::formatMessage(*answer);
    if (confidence) {
      const double value = std::stod(*confidence);
      EXPECT_TRUE(value >= 0 && value <= 1) << *confidence;
      // The name missing.jpg is the one the fixture puts at index 3, so changing it there means
      // changing it here too.
      const bool unreadable = m.arguments[0].find("missing.jpg") != std::string::npos;
      // This reads as "if unreadable, then exactly 0". The text itself is compared, so "0.0" would
      // not pass.
      EXPECT_TRUE(!unreadable || *confidence == "0") << *confidence;
    }
  }
  return regions;
}

TEST_P(TraxSession, StatesAreTheExchangesRegionsThroughAReinitialisation) {
  // The session's stderr.txt and stdout.txt go to a folder of their own, apart from the shared one
  // that holds the images.
  ExchangeFolder run;
  const bool standardStreams = GetParam() == Transport::standardStreams;
  // Automatic start when the environment names the channel.
  std::vector<std::string> argv = {tracker};
  if (standardStreams) argv.push_back("--trax");
  TraxClient client(argv, GetParam(), run.file("stderr.txt"), run.file("stdout.txt"));
  // With the socket transport this fails when the server did not connect within the client's guard
  // time.
  ASSERT_TRUE(client.connected());

  // The server speaks first. Its hello has to be taken off the stream before states() runs, or it
  // would be read as the answer to the first initialize.
  const std::optional<Message> hello = client.receive();
  ASSERT_TRUE(hello);
  EXPECT_EQ(hello->name, "hello");
  const std::pair<std::string, std::string> announced[] = {
      {"trax.version", "3"}, {"trax.image", "path"}, {"trax.region", "rectangle,polygon"},
      {"trax.channels", "color"}, {"trax.name", "fusion-tracker"}};
  for (const auto& [key, value] : announced) {
    ASSERT_NE(hello->property(key), nullptr) << key;
    EXPECT_EQ(*hello->property(key), value) << key;
  }
  EXPECT_NE(hello->property("trax.identifier"), nullptr);

  // One initialize and six frames make seven states, to match the seven lines of the first
  // stretch. The frames carry an extra property here and none in the second stretch; the states
  // must come out the same as the exchange's either way.
  std::vector<Message> session = {{"initialize", {image(0), "60,45,40,30"}, {}}};
  for (int k = 1; k < 7; ++k) session.push_back({"frame", {image(k)}, {{"frame", "x"}}});
  EXPECT_EQ(states(client, session), first);

  // A second initialize goes to the same process, while the exchange started a new tracker for
  // this stretch. Equal results show that nothing of the first stretch carries over.
  session = {{"initialize", {image(5), truth[5]}, {}}};
  for (int k = 6; k < 12; ++k) session.push_back({"frame", {image(k)}, {}});
  EXPECT_EQ(states(client, session), second);

  client.send({"quit", {}, {}});
  EXPECT_EQ(client.finish(), 0);
  // Nothing but messages on the protocol; the commentary went to standard error.
  EXPECT_EQ(client.foreignLines, std::vector<std::string>{});
  // This session runs without --quiet, so the tracker's commentary is expected on standard error.
  EXPECT_NE(run.read("stderr.txt").find("Current HMM state"), std::string::npos);
  // The message counts frames from 1, so index 3 is reported as frame 4.
  EXPECT_NE(run.read("stderr.txt").find("Frame 4 is empty or unreadable"), std::string::npos);
  // With descriptors or a socket the server's standard output is redirected to stdout.txt and must
  // stay empty. With standard streams it is the protocol itself, which foreignLines has covered.
  if (!standardStreams) {
    EXPECT_EQ(run.read("stdout.txt"), "");
  }
}

// The enum value is the index, so the names must keep the order of Transport: standardStreams is
// 0, descriptors 1, socket 2. A new transport needs a name here as well.
std::string transportName(const ::testing::TestParamInfo<Transport>& info) {
  const char* names[] = {"StandardStreams", "Descriptors", "Socket"};
  return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Transports, TraxSession,
                         ::testing::Values(Transport::standardStreams, Transport::descriptors,
                                           Transport::socket),
                         transportName);

// Ends a session with `lines` and checks the clean failure: exit status 1,
// one line on standard error, and a quit that carries the same reason.
// `environment` holds NAME=VALUE settings for the server.
void expectCleanFailure(const std::string& name, const std::vector<std::string>& input,
                        const std::string& reason, bool stopReading = false,
                        const std::vector<std::string>& environment = {}) {
  // The trace adds the case name to any failure below, which would otherwise point at the same
  // lines for all cases.
  SCOPED_TRACE(name);
  ExchangeFolder run;
  // The client starts programs with execve, which does not search PATH, hence the full path. env
  // takes the NAME=VALUE settings first and then becomes the command that follows; with no
  // settings it just runs the tracker.
  std::vector<std::string> argv{"/usr/bin/env"};
  argv.insert(argv.end(), environment.begin(), environment.end());
  argv.insert(argv.end(), {tracker, "--trax", "--quiet"});
  TraxClient client(argv, Transport::standardStreams, run.file("stderr.txt"),
                    run.file("stdout.txt"));
  // Closing before anything is sent leaves the server's output pipe without a reader, so its
  // writes fail.
  if (stopReading) client.closeOutput();
  for (const auto& line : input) client.sendRaw(line);
  // The end of the input is itself the bad input in the cases that never send a quit. Where the
  // server has already given up, sendRaw simply stops writing.
  client.closeInput();
  std::optional<Message> last;
  // Reads to the end of the stream and keeps the final message; the hello and any states before it
  // are dropped. After closeOutput the loop ends at once with nothing.
  for (std::optional<Message> m; (m = client.receive());) last = m;
  EXPECT_EQ(client.finish(), 1);
  const std::vector<std::string> err = splitLines(run.read("stderr.txt"));
  ASSERT_EQ(err.size(), 1u) << run.read("stderr.txt");
  EXPECT_EQ(err[0].rfind("TraX session failed: ", 0), 0u) << err[0];
  EXPECT_NE(err[0].find(reason), std::string::npos) << err[0];
  // A client that no longer reads cannot see the quit, so that case is judged by exit status and
  // standard error alone.
  if (stopReading) return;
  ASSERT_TRUE(last);
  EXPECT_EQ(last->name, "quit");
  ASSERT_NE(last->property("trax.error"), nullptr);
  // The property holds the bare reason, while standard error puts the prefix before it. Apart from
  // the prefix, the two texts must be identical.
  EXPECT_EQ("TraX session failed: " + *last->property("trax.error"), err[0]);
}

TEST_F(TraxFrames, EveryBadInputEndsTheSessionWithOneLine) {
  // A valid opening, for the cases where the fault must come after tracking has started.
  const std::string init = "@@TRAX:initialize " + image(0) + " 5,6,40,30\n";
  struct Case {
    const char* name;
    std::vector<std::string> input;
    std::string reason;
  };
  // Each reason is a part of the expected line, not the whole of it. An empty input list closes
  // the stream straight away, and the endless line is ten bytes over the limit with no newline, so
  // it cannot be taken for a complete line.
  const Case cases[] = {
      {"unclosed quote", {"@@TRAX:initialize \"file:///x.jpg 1,2,3,4\n"}, "a quote is not closed"},
      {"unknown escape", {"@@TRAX:frame \"a\\qb\"\n"}, "unknown escape"},
      {"no name", {"@@TRAX: initialize\n"}, "no message name"},
      {"unknown message", {"@@TRAX:bogus\n"}, "unexpected message \"bogus\""},
      {"hello from the client", {"@@TRAX:hello trax.version=3\n"}, "unexpected message \"hello\""},
      {"state from the client", {init, "@@TRAX:state 1,2,3,4\n"}, "unexpected message \"state\""},
      {"frame first", {"@@TRAX:frame " + image(1) + "\n"}, "\"frame\" before \"initialize\""},
      {"initialize without a region", {"@@TRAX:initialize " + image(0) + "\n"},
       "takes an image and a region, not 1 argument"},
      {"version 4 initialize", {"@@TRAX:initialize 5,6,40,30\n"}, "not 1 argument"},
      {"relative image", {"@@TRAX:initialize sequence/color/00000001.jpg 5,6,40,30\n"},
       "is not file:// and an absolute path"},
      {"unreadable first image", {"@@TRAX:initialize file://" + dir->file("nope.jpg") + " 1,2,3,4\n"},
       "cannot read the image"},
      {"three numbers", {"@@TRAX:initialize " + image(0) + " 1,2,3\n"}, "neither a rectangle"},
      {"special region", {"@@TRAX:initialize " + image(0) + " 0\n"}, "neither a rectangle"},
      {"mask region", {"@@TRAX:initialize " + image(0) + " m5,6,2,2,1,0,1,1\n"}, "neither a rectangle"},
      {"frame with two images", {init, "@@TRAX:frame " + image(1) + " " + image(2) + "\n"},
       "takes one image, not 2 arguments"},
      {"frame of a memory image", {init, "@@TRAX:frame image:2x2;gray8;AAAA\n"}, "not file://"},
      {"closed before initialize", {}, "closed the stream without \"quit\""},
      {"closed after frames", {init, "@@TRAX:frame " + image(1) + "\n"}, "without \"quit\""},
      {"endless line", {std::string(trax::maxLineLength + 10, 'x')}, "a line longer than"},
  };
  for (const auto& c : cases) expectCleanFailure(c.name, c.input, c.reason);
  expectCleanFailure("client stops reading", {init}, "cannot write to the client", true);
  // On Linux, opening /dev/full works and writing to it fails with "No space left on device",
  // which gives a full disk without filling one.
  expectCleanFailure("trace on a full disk", {init},
                     "cannot write the trace /dev/full: No space left on device", false,
                     {"TRACKER_TRACE=/dev/full"});
}

TEST(TraxSetup, ChannelsThatCannotBeUsedAreOneLineAndExitOne) {
  // A port that nobody listens on any more.
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed port asks the kernel for any free one, and getsockname below reads back which it
  // chose.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), size), 0);
  ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size), 0);
  const std::string closedPort = std::to_string(ntohs(address.sin_port));
  // The socket was bound but never listened, and is now closed, so a connection to its port is
  // refused.
  close(probe);

  // Descriptor 0 comes from /dev/null opened for reading, so it serves as TRAX_IN but not as
  // TRAX_OUT. 70000 is over the highest port, 65535.
  const std::pair<std::string, std::string> cases[] = {
      {"TRAX_IN=0", "must be set together"},
      {"TRAX_IN=x TRAX_OUT=1", "is not a file descriptor number"},
      {"TRAX_IN=250 TRAX_OUT=251", "is not a descriptor open for reading"},
      {"TRAX_IN=0 TRAX_OUT=0", "is not a descriptor open for writing"},
      {"TRAX_SOCKET=port", "is not a port"},
      {"TRAX_SOCKET=70000", "is not a port"},
      {"TRAX_SOCKET=" + closedPort, "cannot connect to 127.0.0.1:" + closedPort},
  };
  ExchangeFolder run;
  for (const auto& [environment, reason] : cases) {
    // env -u removes any TRAX_ variables inherited from the caller, so each case sees just its own
    // settings. The timeout turns a hanging server into a failure.
    const std::string err =
        runIn(run, "env -u TRAX_IN -u TRAX_OUT -u TRAX_SOCKET " + environment + " timeout 60 " +
                       tracker + " --quiet < /dev/null");
    EXPECT_NE(err.find(reason), std::string::npos) << environment << ": " << err;
    // The number is the raw wait status, with the exit code in the high byte: exit 1 gives 1 * 256
    // = 256.
    EXPECT_NE(err.find("[exit status 256]"), std::string::npos) << environment << ": " << err;
    EXPECT_EQ(splitLines(err).size(), 3u) << environment << ": " << err;  // the line, "", the status
  }
}

}  // namespace
