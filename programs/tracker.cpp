// The whole tracker, under the benchmark's file exchange or as a TraX server.
//   tracker [--trax] [--quiet] [--profile NAME] [--config FILE]
#include <iostream>
#include <memory>
#include <string>

#include <fusiontracker/tracker.h>

#include "driver/driver_tracker.h"
#include "base/commentary.h"
#include "base/exchange_runner.h"
#include "base/lost_output.h"
#include "base/run_files.h"
#include "base/vot.h"
#include "cli/profile_option.h"
#include "cli/tracker_options.h"
#include "cli/usage.h"
#include "trax/channel.h"
#include "trax/server.h"

namespace {

constexpr const char* kUsage =
    "usage: tracker [--trax] [--quiet] [--profile NAME] [--config FILE]\n"
    "Tracks the object of region.txt through the frames of images.txt, both in the working\n"
    "directory, into output.txt, with the fusion's commentary on standard output.\n"
    "  --trax         serve the TraX protocol instead, on standard input and output (also\n"
    "                 without this option when TRAX_IN/TRAX_OUT or TRAX_SOCKET is set); the\n"
    "                 commentary then goes to standard error\n"
    "  --quiet        drop the commentary\n"
    "  --profile NAME the settings of a named profile: default (the best measured, also\n"
    "                 without this option) or specified (the system as designed)\n"
    "  --config FILE  settings from an OpenCV file-storage document (XML or YAML) over the\n"
    "                 profile's\n";

int serveTrax(const fusiontracker::Config& config, std::ostream* commentary, int standardOutput) {
  std::string error;
  std::unique_ptr<trax::Channel> channel = trax::openChannel(standardOutput, error);
  if (!channel) {
    std::cerr << "TraX session failed: " << error << std::endl;
    return 1;
  }
  const trax::TrackerFactory makeTracker = [&config, commentary] {
    return std::make_unique<DriverTracker>(config, commentary);
  };
  return trax::serveSession(*channel, makeTracker, {"fusion-tracker", "fusion-tracker"});
}

}  // namespace

int main(int argc, char** argv) {
  TrackerOptions options;
  if (const bool help = helpAsked(argc, argv); help || !parseTrackerOptions(argc, argv, options))
    return printUsage(kUsage, help);
  // An output that the trackers cannot write stops the run that they serve.
  const LostOutputWatch lostOutput;
  const bool trax = options.trax || trax::requestedByEnvironment();
  // Before anything can comment: the protocol owns standard output.
  const int standardOutput =
      trax || options.quiet ? moveCommentaryAside(options.quiet) : -1;
  // The commentary and the notes of the settings file take standard output,
  // wherever it now leads.
  fusiontracker::Config config;
  try {
    if (options.profile) config = fusiontracker::Config::forProfile(options.profile);
    if (options.config) config = fusiontracker::Config::fromFile(options.config, config, &std::cout);
    if (options.profile && config.profile() != options.profile)
      throw fusiontracker::Error(
          profileContradiction(options.profile, options.config, config.profile()));
  } catch (const fusiontracker::Error& e) {
    std::cerr << "tracker: " << e.what() << std::endl;
    return 2;
  }
  std::ostream* commentary = options.quiet ? nullptr : &std::cout;
  // No output of the run may take the place of its settings.
  const RunFileClaim settings(options.config ? options.config : "");
  if (trax) return serveTrax(config, commentary, standardOutput);
  ExchangeEnd end;
  {
    VOT vot("region.txt", "images.txt", "output.txt");
    DriverTracker tracker(config, commentary);
    end = runExchange(vot, tracker);
  }
  return exitAs(end);
}
