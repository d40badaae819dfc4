// make-sequence OUT_DIR [--frames N] [--seed S] [--size WxH] [--leave F:N[:EVERY]] [--dark F:N]
//               [--period N]
// Writes a synthetic VOT-format sequence into OUT_DIR.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "synthetic/synthetic_sequence.h"

namespace {

// FRAME:LENGTH with frames numbered from 1 as the frame files; the first frame
// always shows the object. Stores the 0-based start.
bool readSpan(const char* text, int firstAllowed, int& start, int& length) {
  int frame = 0;
  char end = 0;
  if (std::sscanf(text, "%d:%d%c", &frame, &length, &end) != 2 || frame < firstAllowed ||
      length < 1)
    return false;
  start = frame - 1;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  SyntheticSpec spec;
  std::string out;
  // The object slides out after the first frame, which must show it.
  const int firstLeave = SyntheticSpec::slideFrames + 2;
  bool ok = true;
  for (int i = 1; i < argc && ok; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "--frames" && hasValue) {
      spec.frames = std::atoi(argv[++i]);
    } else if (arg == "--seed" && hasValue) {
      spec.seed = unsigned(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--size" && hasValue) {
      ok = std::sscanf(argv[++i], "%dx%d", &spec.width, &spec.height) == 2;
    } else if (arg == "--leave" && hasValue) {
      const std::string value = argv[++i];
      const size_t every = value.find(':', value.find(':') + 1);
      ok = readSpan(value.substr(0, every).c_str(), firstLeave, spec.leaveStart, spec.leaveLength);
      if (every != std::string::npos) {
        spec.leaveEvery = std::atoi(value.c_str() + every + 1);
        ok = ok && spec.leaveEvery >= spec.leaveLength + 2 * SyntheticSpec::slideFrames;
      }
    } else if (arg == "--period" && hasValue) {
      spec.motionPeriod = std::atoi(argv[++i]);
      ok = spec.motionPeriod >= 1;
    } else if (arg == "--dark" && hasValue) {
      ok = readSpan(argv[++i], 2, spec.darkStart, spec.darkLength);
    } else if (out.empty() && arg[0] != '-') {
      out = arg;
    } else {
      ok = false;
    }
  }
  if (!ok || out.empty() || spec.frames < 1 || spec.width < 2 * spec.objectWidth ||
      spec.height < 2 * spec.objectHeight) {
    std::cerr << "usage: make-sequence OUT_DIR [--frames N>=1] [--seed S] [--size WxH, at least "
              << 2 * spec.objectWidth << "x" << 2 * spec.objectHeight << "]\n"
              << "  [--leave F:N]  the object is out of view for N frames from frame F (at least "
              << firstLeave << "), sliding out and back in over " << SyntheticSpec::slideFrames
              << " frames either side\n"
              << "  [--leave F:N:EVERY]  the same again every EVERY frames\n"
              << "  [--dark F:N]   N black frames from frame F (at least 2)\n"
              << "  [--period N]   the motion repeats every N frames" << std::endl;
    return 2;
  }
  return SyntheticSequence(spec).write(out) ? 0 : 1;
}
