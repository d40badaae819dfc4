// Runs one short-term tracker (or the detector) alone under the file exchange:
// region.txt and images.txt in, output.txt out, exactly like `tracker`.
#include <iostream>

#include "base/exchange_runner.h"
#include "components/registry.h"
#include "base/vot.h"

namespace {

void printUsage() {
  std::cerr << "usage: component-tracker NAME, with NAME one of:";
  for (const auto& entry : componentRegistry()) std::cerr << " " << entry.first;
  std::cerr << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || !componentRegistry().count(argv[1])) {
    printUsage();
    return 2;
  }
  std::unique_ptr<FrameTracker> tracker = componentRegistry()[argv[1]]();
  VOT vot("region.txt", "images.txt", "output.txt");
  runExchange(vot, *tracker);
  return 0;
}
