/*
 * Lets getopt_long sort options from the input name, then takes the single argument left over as
 * the input. Fields are filled as options are met, so a false result can leave `o` partly written.
 * A repeated option replaces the earlier value, except the profile, whose field must therefore
 * come in empty.
 */
#include "cli/track_video_options.h"

#include <getopt.h>

#include "base/option_values.h"

namespace {

bool positive(const char* text, int& value) { return readInteger(text, 1, 1000000000, value); }

}  // namespace

bool parseTrackVideoOptions(int argc, char** argv, TrackVideoOptions& o) {
  const option longOptions[] = {
      {"box", required_argument, nullptr, 'b'},    {"output", required_argument, nullptr, 'o'},
      {"format", required_argument, nullptr, 'f'}, {"annotated", required_argument, nullptr, 'a'},
      {"start", required_argument, nullptr, 's'},  {"frames", required_argument, nullptr, 'n'},
      {"config", required_argument, nullptr, 'c'}, {"verbose", no_argument, nullptr, 'v'},
      {"profile", required_argument, nullptr, 'p'}, {nullptr, 0, nullptr, 0}};
  // Silences getopt's own messages; bad usage is told by the return value alone.
  opterr = 0;
  optind = 0;  // getopt starts afresh, whatever parsed before
  for (int c; (c = getopt_long(argc, argv, "", longOptions, nullptr)) != -1;) {
    const std::string value = optarg ? optarg : "";
    // An empty name would quietly mean standard output, no video or the defaults.
    if (optarg && value.empty()) return false;
    switch (c) {
      case 'b': o.box = value; break;
      case 'o': o.output = value; break;
      case 'a': o.annotated = value; break;
      case 'c': o.config = value; break;
      case 'p':
        if (!o.profile.empty()) return false;  // once, as for tracker
        o.profile = value;
        break;
      case 'v': o.verbose = true; break;
      case 'f':
        if (value != "csv" && value != "lines") return false;
        o.csv = value == "csv";
        break;
      case 's':
        if (!positive(optarg, o.start)) return false;
        break;
      case 'n':
        if (!positive(optarg, o.frames)) return false;
        break;
      // Unknown options and missing values arrive here as '?'.
      default: return false;
    }
  }
  // The input has been moved behind the options: for "track-video clip --box 1,2,3,4" argc is 4
  // and optind ends at 3.
  if (optind + 1 != argc || o.box.empty()) return false;
  o.input = argv[optind];
  return true;
}
