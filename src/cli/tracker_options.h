#pragma once

// tracker [--trax] [--quiet] [--profile NAME] [--config FILE]
struct TrackerOptions {
  bool trax = false, quiet = false;
  const char* profile = nullptr;
  const char* config = nullptr;
};

// False on bad usage.
bool parseTrackerOptions(int argc, char** argv, TrackerOptions& options);
