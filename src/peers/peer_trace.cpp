#include "peers/peer_trace.h"

#include <iostream>

PeerTrace::PeerTrace(const std::string& file) {
  if (file.empty()) return;
  out_.open(file, std::ios::trunc);
  if (!out_) std::cerr << "Cannot write the trace " << file << "; the run goes on without it." << std::endl;
}

void PeerTrace::start() {
  if (!out_.is_open()) return;
  frames_ = 0;
  out_ << "{\"frame\":0,\"kind\":\"start\",\"present\":true,\"confidence\":1}\n" << std::flush;
}

void PeerTrace::frame(bool present) {
  if (!out_.is_open()) return;
  out_ << "{\"frame\":" << ++frames_ << ",\"kind\":\"tracking\",\"present\":"
       << (present ? "true,\"confidence\":1}\n" : "false,\"confidence\":0}\n")
       << std::flush;
}
