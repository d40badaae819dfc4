// make-sequence OUT_DIR [--frames N] [--seed S] [--size WxH] [--leave F:N[:EVERY]] [--dark F:N]
//               [--period N]
// Writes a synthetic VOT-format sequence into OUT_DIR.
#include <iostream>
#include <string>

#include "cli/make_sequence_options.h"
#include "synthetic/synthetic_sequence.h"

int main(int argc, char** argv) {
  SyntheticSpec spec;
  std::string out;
  if (!parseMakeSequenceOptions(argc, argv, spec, out)) {
    const SyntheticSpec defaults;
    std::cerr << "usage: make-sequence OUT_DIR [--frames N>=1] [--seed S] [--size WxH, at least "
              << 2 * defaults.objectWidth << "x" << 2 * defaults.objectHeight << "]\n"
              << "  [--leave F:N]  the object is out of view for N frames from frame F (at least "
              << SyntheticSpec::slideFrames + 2 << "), sliding out and back in over "
              << SyntheticSpec::slideFrames << " frames either side\n"
              << "  [--leave F:N:EVERY]  the same again every EVERY frames\n"
              << "  [--dark F:N]   N black frames from frame F (at least 2)\n"
              << "  [--period N]   the motion repeats every N frames" << std::endl;
    return 2;
  }
  return SyntheticSequence(spec).write(out) ? 0 : 1;
}
