/*
 * Formats start and per-frame presence records as JSON lines, all sent through one write that
 * handles failure.
 */
#include "peers/peer_trace.h"

#include "base/lost_output.h"

PeerTrace::PeerTrace(const std::string& file) {
  if (file.empty()) return;
  if (!out_.open(file)) recordLostOutput("the trace " + file, out_.error());
}

void PeerTrace::start() {
  frames_ = 0;
  write("{\"frame\":0,\"kind\":\"start\",\"present\":true,\"confidence\":1}");
}

// Increments before use, so the first call after start() writes frame 1.
void PeerTrace::frame(bool present) {
  write("{\"frame\":" + std::to_string(++frames_) + ",\"kind\":\"tracking\",\"present\":" +
        (present ? "true,\"confidence\":1}" : "false,\"confidence\":0}"));
}

// Closing after a failed write makes later calls return early, so that loss is recorded once.
void PeerTrace::write(const std::string& record) {
  if (!out_.isOpen() || out_.writeLine(record)) return;
  recordLostOutput("the trace " + out_.name(), out_.error());
  out_.close();
}
