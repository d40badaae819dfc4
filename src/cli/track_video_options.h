#pragma once

#include <string>

// track-video INPUT --box x,y,w,h [--output FILE] [--format lines|csv]
//             [--annotated VIDEO] [--start N] [--frames N] [--profile NAME] [--config FILE]
//             [--verbose]
struct TrackVideoOptions {
  std::string input, box, output, annotated, profile, config;
  bool csv = false, verbose = false;
  int start = 1, frames = 0;
};

// False on bad usage. The options may come in any order around INPUT; `argv`
// is reordered so, as getopt does.
bool parseTrackVideoOptions(int argc, char** argv, TrackVideoOptions& options);
