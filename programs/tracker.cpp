// The whole tracker under the benchmark's file exchange, in the working
// directory: region.txt and images.txt in, output.txt out, the fusion's
// commentary on standard output.
//   tracker [--config FILE]
#include <cstring>
#include <iostream>
#include <string>

#include "base/exchange_runner.h"
#include "base/properties.h"
#include "base/vot.h"
#include "fusion/fusion_tracker.h"

namespace {

constexpr const char* kUsage =
    "usage: tracker [--config FILE]\n"
    "Tracks the object of region.txt through the frames of images.txt, both in the working\n"
    "directory, into output.txt. FILE is an OpenCV file-storage document (XML or YAML) of\n"
    "settings; without it the built-in defaults hold.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << kUsage;
    return 0;
  }
  const bool withConfig = argc == 3 && std::strcmp(argv[1], "--config") == 0;
  if (argc != 1 && !withConfig) {
    std::cerr << kUsage;
    return 2;
  }
  const Properties properties = withConfig ? Properties(argv[2]) : Properties();
  VOT vot("region.txt", "images.txt", "output.txt");
  {
    FusionTracker tracker(properties);
    runExchange(vot, tracker);
  }
  return 0;
}
