// make-sequence OUT_DIR [--frames N] [--seed S] [--size WxH] [--leave F:N[:EVERY]] [--dark F:N]
//               [--period N]
// Writes a synthetic VOT-format sequence into OUT_DIR.
#include <sstream>
#include <string>

#include "cli/make_sequence_options.h"
#include "cli/usage.h"
#include "synthetic/synthetic_sequence.h"

// Turns the command line into a specification and an output directory, then writes the sequence
// made from them there. A request for help, or options the parser refuses, ends in the usage text
// and no sequence.
int main(int argc, char** argv) {
  SyntheticSpec spec;
  std::string out;
  const bool help = helpAsked(argc, argv);
  // Help skips the parsing, so spec and out are filled only on the path that goes on to write.
  if (help || !parseMakeSequenceOptions(argc, argv, spec, out)) {
    // A fresh specification, so the smallest size shown does not depend on what parsing left in
    // spec.
    const SyntheticSpec defaults;
    std::ostringstream usage;
    usage << "usage: make-sequence OUT_DIR [--frames N>=1] [--seed S] [--size WxH, at least "
          << 2 * defaults.objectWidth << "x" << 2 * defaults.objectHeight << "]\n"
          << "  [--leave F:N]  the object is out of view for N frames from frame F (at least "
          << SyntheticSpec::slideFrames + 2 << "), sliding out and back in over "
          << SyntheticSpec::slideFrames << " frames either side\n"
          << "  [--leave F:N:EVERY]  the same again every EVERY frames\n"
          << "  [--dark F:N]   N black frames from frame F (at least 2)\n"
          << "  [--period N]   the motion repeats every N frames\n";
    return printUsage(usage.str(), help);
  }
  return SyntheticSequence(spec).write(out) ? 0 : 1;
}
