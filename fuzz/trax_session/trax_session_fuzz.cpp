// A TraX session as the server sees it: the input is what the client sends,
// line by line, served to a stand-in tracker. Every protocol line must read
// back as itself once written out again, and every line the server sends
// must be a message. For some inputs (picked by their size) the client stops
// reading after a few lines: once a write has failed the server writes no
// more than its quit and ends with status 1. Images may only be files of the
// folder made here
// (file:///tmp/trax-session-fuzz/...), so that the session reads nothing else
// of the machine.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <string>

#include <opencv2/imgcodecs.hpp>

#include "trax/message.h"
#include "trax/server.h"
#include "support/shifting_tracker.h"

namespace {

const std::string kFolder = "/tmp/trax-session-fuzz/";
const std::string kImagePrefix = "file://" + kFolder;

class ScriptedChannel : public trax::Channel {
 public:
  // Writes fail from the one after `writable` on; -1 never.
  ScriptedChannel(std::deque<std::string> lines, int writable)
      : lines_(std::move(lines)), writable_(writable) {}
  Read readLine(std::string& line) override {
    if (lines_.empty()) return Read::end;
    line = lines_.front();
    lines_.pop_front();
    return Read::line;
  }
  bool writeLine(const std::string& line) override {
    if (trax::parseLine(line).kind != trax::ParsedLine::Kind::message) std::abort();
    // After a failed write only the quit that tells why may still be tried.
    if (writable_ >= 0 && written_ > writable_ + 1) std::abort();
    return writable_ < 0 || written_++ < writable_;
  }
  bool failed() const { return writable_ >= 0 && written_ > writable_; }

 private:
  std::deque<std::string> lines_;
  int writable_;
  int written_ = 0;
};

bool sameMessage(const trax::Message& a, const trax::Message& b) {
  return a.name == b.name && a.arguments == b.arguments && a.properties == b.properties;
}

// Slashes only in the folder's own prefix: no path leads anywhere else.
bool staysInTheFolder(std::string input) {
  for (size_t at; (at = input.find(kImagePrefix)) != std::string::npos;)
    input.erase(at, kImagePrefix.size());
  return input.find('/') == std::string::npos;
}

void writeFile(const std::string& name, const std::string& bytes) {
  std::ofstream(kFolder + name, std::ios::binary) << bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mkdir(kFolder.c_str(), 0755);
  cv::Mat frame(24, 32, CV_8UC3);
  cv::randu(frame, 0, 256);
  cv::imwrite(kFolder + "a.png", frame);
  cv::imwrite(kFolder + "b.jpg", frame);
  cv::imwrite(kFolder + "s.png", frame(cv::Rect(0, 0, 16, 12)));
  cv::imwrite(kFolder + "g.png", cv::Mat(24, 32, CV_8UC1, cv::Scalar(90)));
  std::ifstream jpeg(kFolder + "b.jpg", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(jpeg)), std::istreambuf_iterator<char>());
  writeFile("c.jpg", bytes.substr(0, bytes.size() / 2));
  writeFile("t.png", "not an image\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  if (!staysInTheFolder(input)) return 0;
  std::deque<std::string> lines;
  for (size_t start = 0; start <= input.size();) {
    size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    std::string line = input.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const trax::ParsedLine parsed = trax::parseLine(line);
    if (parsed.kind == trax::ParsedLine::Kind::message) {
      const trax::ParsedLine again = trax::parseLine(trax::formatMessage(parsed.message));
      if (again.kind != trax::ParsedLine::Kind::message ||
          !sameMessage(again.message, parsed.message))
        std::abort();
    }
    lines.push_back(std::move(line));
    start = end + 1;
  }
  ScriptedChannel channel(std::move(lines), size % 4 == 0 ? int(size / 4 % 5) : -1);
  const trax::TrackerFactory factory = [] { return std::make_unique<ShiftingTracker>(); };
  const int status = trax::serveSession(channel, factory, {"fuzz", "fuzz"});
  if ((status != 0 && status != 1) || (channel.failed() && status != 1)) std::abort();
  return 0;
}
