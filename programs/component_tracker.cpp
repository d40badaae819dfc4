// Runs one short-term tracker (or the detector) alone under the file exchange:
// region.txt and images.txt in, output.txt out, exactly like `tracker`.
#include <algorithm>
#include <iostream>

#include <fusiontracker/tracker.h>

#include "driver/driver_tracker.h"
#include "base/exchange_runner.h"
#include "base/vot.h"
#include "cli/usage.h"

int main(int argc, char** argv) {
  const std::vector<std::string> names = fusiontracker::Config::componentNames();
  if (const bool help = helpAsked(argc, argv);
      help || argc != 2 || std::find(names.begin(), names.end(), argv[1]) == names.end())
    return printUsage(nameChoiceUsage("component-tracker", names), help);
  fusiontracker::Config config;
  config.component(argv[1]);
  VOT vot("region.txt", "images.txt", "output.txt");
  DriverTracker tracker(config, &std::cout);
  return exitAs(runExchange(vot, tracker));
}
