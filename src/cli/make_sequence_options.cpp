/*
 * Turns a command line into a sequence specification and an output name. An argument with a
 * leading dash takes the next one as its value, and the one argument without a dash is the output.
 * Values go into `spec` as they are read, so a false result can leave it partly changed. Checks
 * that relate several options wait for the end, since the options come in any order.
 */
#include "cli/make_sequence_options.h"

#include <climits>

#include "base/option_values.h"

namespace {

constexpr int kLongest = 1000000000;

// The integers of "A<separator>B[<separator>C]", each within [lowest, kLongest];
// `c` is left alone when the text has two.
bool readNumbers(const std::string& text, char separator, int lowest, int& a, int& b, int* c) {
  const size_t first = text.find(separator);
  if (first == std::string::npos) return false;
  // With a null `c` the second search is skipped, so `*c` is not reached. Given one, "5:3:40" is
  // cut into "5", "3" and "40".
  const size_t second = c ? text.find(separator, first + 1) : std::string::npos;
  const std::string middle = text.substr(first + 1, second == std::string::npos ? std::string::npos
                                                                                : second - first - 1);
  return readInteger(text.substr(0, first), lowest, kLongest, a) &&
         readInteger(middle, lowest, kLongest, b) &&
         (second == std::string::npos || readInteger(text.substr(second + 1), 1, kLongest, *c));
}

}  // namespace

bool parseMakeSequenceOptions(int argc, char** argv, SyntheticSpec& spec, std::string& out) {
  // The object slides out after the first frame, which must show it.
  const int firstLeave = SyntheticSpec::slideFrames + 2;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.empty()) return false;
    if (arg[0] != '-') {
      // A non-empty `out` marks the output as already given, so the caller must pass it in empty.
      if (!out.empty()) return false;
      out = arg;
      continue;
    }
    if (i + 1 == argc) return false;
    const std::string value = argv[++i];
    bool good = false;
    if (arg == "--frames") {
      good = readInteger(value, 1, kLongest, spec.frames);
    } else if (arg == "--seed") {
      long seed = 0;
      good = readInteger(value, 0L, long(UINT_MAX), seed);
      spec.seed = unsigned(seed);
    } else if (arg == "--size") {
      good = readNumbers(value, 'x', 1, spec.width, spec.height, nullptr);
    } else if (arg == "--leave") {
      int frame = 0;
      good = readNumbers(value, ':', 1, frame, spec.leaveLength, &spec.leaveEvery) &&
             frame >= firstLeave;
      // Frames count from 1 on the command line and from 0 in the specification: frame 12 is
      // stored as 11.
      spec.leaveStart = frame - 1;
    } else if (arg == "--dark") {
      int frame = 0;
      good = readNumbers(value, ':', 1, frame, spec.darkLength, nullptr) && frame >= 2;
      spec.darkStart = frame - 1;
    } else if (arg == "--period") {
      good = readInteger(value, 1, kLongest, spec.motionPeriod);
    }
    if (!good) return false;
  }
  // A zero leaveEvery skips the spacing check; otherwise one period must have room for leaveLength
  // and two slides.
  return !out.empty() && spec.width >= 2 * spec.objectWidth &&
         spec.height >= 2 * spec.objectHeight &&
         (spec.leaveEvery == 0 ||
          spec.leaveEvery >= spec.leaveLength + 2 * SyntheticSpec::slideFrames);
}
