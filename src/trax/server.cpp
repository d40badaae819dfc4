#include "trax/server.h"

#include <cmath>
#include <csignal>
#include <exception>
#include <iostream>
#include <optional>
#include <sstream>

#include "base/error_text.h"
#include "base/image_file.h"
#include "base/lost_output.h"
#include "base/vot.h"
#include "trax/arguments.h"
#include "trax/message.h"

namespace trax {

namespace {

// Keeps a reason to one readable line, whatever the client sent.
std::string oneLine(std::string text) {
  constexpr size_t longest = 200;
  if (text.size() > longest) text = text.substr(0, longest) + "...";
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

std::string argumentCount(size_t n) {
  return std::to_string(n) + (n == 1 ? " argument" : " arguments");
}

// The region, and the tracker's confidence where it has one.
Message state(const std::string& region, double confidence) {
  Message message{"state", {region}, {}};
  if (std::isfinite(confidence)) {
    std::ostringstream text;
    text << confidence;
    message.properties.emplace_back("confidence", text.str());
  }
  return message;
}

class Session {
 public:
  Session(Channel& channel, const TrackerFactory& makeTracker)
      : channel_(channel), makeTracker_(makeTracker) {}

  int serve(const ServerIdentity& identity) {
    Message hello{"hello", {}, {{"trax.version", std::to_string(protocolVersion)},
                                {"trax.name", identity.name},
                                {"trax.identifier", identity.identifier},
                                {"trax.image", imageKinds},
                                {"trax.region", regionForms},
                                {"trax.channels", "color"}}};
    bool going = send(hello);
    for (Message message; going && receive(message);) {
      if (message.name == "quit") return 0;
      if (message.name == "initialize")
        going = initialize(message);
      else if (message.name == "frame")
        going = frame(message);
      else
        going = fail("unexpected message \"" + message.name + "\"");
    }
    return 1;
  }

 private:
  bool send(const Message& message) {
    if (channel_.writeLine(formatMessage(message))) return true;
    std::cerr << "TraX session failed: cannot write to the client" << std::endl;
    return false;
  }

  // Reports the reason once and tells the client; false, to end the session.
  bool fail(const std::string& reason) {
    const std::string line = oneLine(reason);
    std::cerr << "TraX session failed: " << line << std::endl;
    channel_.writeLine(formatMessage({"quit", {}, {{"trax.error", line}}}));
    return false;
  }

  // The next message, lines that are not protocol skipped.
  bool receive(Message& message) {
    std::string line;
    while (true) {
      const Channel::Read read = channel_.readLine(line);
      if (read == Channel::Read::end) return fail("the client closed the stream without \"quit\"");
      if (read == Channel::Read::failed) return fail(line);
      ParsedLine parsed = parseLine(line);
      if (parsed.kind == ParsedLine::Kind::malformed)
        return fail("malformed message (" + parsed.error + "): " + line);
      if (parsed.kind == ParsedLine::Kind::message) {
        message = std::move(parsed.message);
        return true;
      }
    }
  }

  // The frame of an argument, read as the session's tracker takes frames; its
  // image is empty when its file cannot be read; nothing when the argument is
  // no path image.
  std::optional<FrameImage> image(const std::string& argument) {
    std::string error;
    const std::optional<std::string> path = parseImagePath(argument, error);
    if (!path) {
      fail(error);
      return std::nullopt;
    }
    return readFrameFile(*path, tracker_->trackedSide());
  }

  bool initialize(const Message& message) {
    if (message.arguments.size() != 2)
      return fail("\"initialize\" takes an image and a region, not " +
                  argumentCount(message.arguments.size()));
    // The old run refers to the old tracker: it goes first.
    run_.reset();
    tracker_ = makeTracker_();
    std::optional<FrameImage> first = image(message.arguments[0]);
    if (!first) return false;
    if (first->image.empty()) return fail("cannot read the image " + message.arguments[0]);
    std::string error;
    const std::optional<VOTPolygon> polygon = parseRegion(message.arguments[1], error);
    if (!polygon) return fail(error);
    VOTPolygon named = *polygon;
    run_ = std::make_unique<SequenceRun>(*tracker_, votpolygon2bbox(named));
    // As in the exchange, the first frame's region is the initial one as given.
    return track(*first) && send(state(formatRegionLine(*polygon), tracker_->confidence()));
  }

  bool frame(const Message& message) {
    if (!run_) return fail("\"frame\" before \"initialize\"");
    if (message.arguments.size() != 1)
      return fail("\"frame\" takes one image, not " + argumentCount(message.arguments.size()));
    std::optional<FrameImage> next = image(message.arguments[0]);
    if (!next) return false;
    const std::optional<BBox> region = track(*next);
    if (!region) return false;
    BBox box = *region;
    // A frame the tracker never saw says nothing of the object.
    const double confidence = run_->tracked() ? tracker_->confidence() : 0.0;
    return send(state(formatRegionLine(bbox2votpolygon(box)), confidence));
  }

  // The region of the frame; nothing when the tracker failed or could not
  // write an output of its own (its trace), which ends the session.
  std::optional<BBox> track(FrameImage& frame) {
    try {
      const BBox region = run_->next(frame.image, frame.size);
      if (const std::string loss = lost_.loss(); !loss.empty()) {
        fail(loss);
        return std::nullopt;
      }
      return region;
    } catch (const std::exception& e) {
      fail("the tracker failed: " + errorText(e));
      return std::nullopt;
    }
  }

  const LostOutputWatch lost_;
  Channel& channel_;
  const TrackerFactory& makeTracker_;
  std::unique_ptr<FrameTracker> tracker_;
  std::unique_ptr<SequenceRun> run_;
};

}  // namespace

int serveSession(Channel& channel, const TrackerFactory& makeTracker,
                 const ServerIdentity& identity) {
  // A client that goes away shows as a failed write, not as a signal.
  std::signal(SIGPIPE, SIG_IGN);
  return Session(channel, makeTracker).serve(identity);
}

}  // namespace trax
