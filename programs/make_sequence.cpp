// make-sequence OUT_DIR [--frames N] [--seed S] [--size WxH]
// Writes a synthetic VOT-format sequence into OUT_DIR.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "synthetic/synthetic_sequence.h"

int main(int argc, char** argv) {
  SyntheticSpec spec;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "--frames" && hasValue) {
      spec.frames = std::atoi(argv[++i]);
    } else if (arg == "--seed" && hasValue) {
      spec.seed = unsigned(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--size" && hasValue) {
      if (std::sscanf(argv[++i], "%dx%d", &spec.width, &spec.height) != 2) out.clear();
    } else if (out.empty() && arg[0] != '-') {
      out = arg;
    } else {
      out.clear();
      break;
    }
  }
  if (out.empty() || spec.frames < 1 || spec.width < 2 * spec.objectWidth ||
      spec.height < 2 * spec.objectHeight) {
    std::cerr << "usage: make-sequence OUT_DIR [--frames N>=1] [--seed S] [--size WxH, at least "
              << 2 * spec.objectWidth << "x" << 2 * spec.objectHeight << "]" << std::endl;
    return 2;
  }
  return SyntheticSequence(spec).write(out) ? 0 : 1;
}
