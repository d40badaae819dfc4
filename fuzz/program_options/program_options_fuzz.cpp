// The command-line options of tracker, track-video and make-sequence, parsed
// as their mains parse them. The first byte picks the program; the rest are
// the arguments, separated by NUL bytes as the kernel hands them over. What a
// parse accepts must hold together.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/make_sequence_options.h"
#include "cli/track_video_options.h"
#include "cli/tracker_options.h"

namespace {

bool present(const std::vector<std::string>& arguments, const std::string& value) {
  for (size_t k = 1; k < arguments.size(); ++k)
    if (arguments[k] == value) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<std::string> arguments{"program"};
  std::string current;
  for (size_t k = 1; k < size; ++k) {
    if (data[k] == '\0') {
      arguments.push_back(current);
      current.clear();
    } else {
      current += char(data[k]);
    }
  }
  if (size > 1) arguments.push_back(current);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int argc = int(arguments.size());

  switch (data[0] % 3) {
    case 0: {
      TrackerOptions options;
      if (parseTrackerOptions(argc, argv.data(), options) && options.config &&
          !present(arguments, options.config))
        std::abort();
      break;
    }
    case 1: {
      TrackVideoOptions options;
      if (parseTrackVideoOptions(argc, argv.data(), options) &&
          (options.box.empty() || !present(arguments, options.input) || options.start < 1 ||
           options.frames < 0))
        std::abort();
      break;
    }
    default: {
      SyntheticSpec spec;
      std::string out;
      if (parseMakeSequenceOptions(argc, argv.data(), spec, out) &&
          (out.empty() || spec.frames < 1 || spec.width < 2 * spec.objectWidth ||
           spec.height < 2 * spec.objectHeight || spec.leaveLength < 0 || spec.darkLength < 0 ||
           spec.motionPeriod < 0 ||
           (spec.leaveEvery > 0 &&
            spec.leaveEvery < spec.leaveLength + 2 * SyntheticSpec::slideFrames)))
        std::abort();
    }
  }
  return 0;
}
