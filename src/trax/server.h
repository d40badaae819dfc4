#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/sequence_run.h"
#include "trax/channel.h"

namespace trax {

// The protocol version announced in the hello. Version 4 makes every session
// multi-object (regions alone in "initialize", every image in "frame"); a
// single-object tracker announces 3, the last single-object version and the
// first with image channels, which the current toolkit and its command-line
// client accept and drive as before.
constexpr int protocolVersion = 3;

struct ServerIdentity {
  std::string name;
  std::string identifier;
};

// A fresh tracker for every "initialize".
using TrackerFactory = std::function<std::unique_ptr<FrameTracker>()>;

// Serves one session on `channel`: the hello, then a state for every
// "initialize" and "frame". Frames run under SequenceRun's rules, so every
// state is the region that the file exchange writes for the same frame. 0
// after the client's "quit"; after any failure (a malformed or unexpected
// message, an unreadable first image, a region of the wrong form, a closed
// stream, an output of the tracker that cannot be written) 1, with one line
// on standard error and a "quit" carrying trax.error where the channel still
// works.
int serveSession(Channel& channel, const TrackerFactory& makeTracker,
                 const ServerIdentity& identity);

}  // namespace trax
