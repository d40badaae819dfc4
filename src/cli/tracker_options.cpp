/*
 * Accepts the options in any order and keeps their values as pointers into `argv`, which must
 * outlive `options`.
 */
#include "cli/tracker_options.h"

#include <cstring>

bool parseTrackerOptions(int argc, char** argv, TrackerOptions& options) {
  for (int k = 1; k < argc; ++k) {
    // A value option that is repeated, or last without its value, reaches the final else.
    if (std::strcmp(argv[k], "--trax") == 0)
      options.trax = true;
    else if (std::strcmp(argv[k], "--quiet") == 0)
      options.quiet = true;
    else if (std::strcmp(argv[k], "--config") == 0 && k + 1 < argc && !options.config)
      options.config = argv[++k];
    else if (std::strcmp(argv[k], "--profile") == 0 && k + 1 < argc && !options.profile)
      options.profile = argv[++k];
    else
      return false;
  }
  return true;
}
