// Runs one of OpenCV's own trackers under the file exchange: region.txt and
// images.txt in, output.txt out, exactly like `tracker`; with TRACKER_TRACE
// set, whether it holds the object on each frame goes to that file.
#include <cstdlib>
#include <iostream>

#include "base/exchange_runner.h"
#include "base/stop_signals.h"
#include "peers/peer_trackers.h"
#include "base/vot.h"

int main(int argc, char** argv) {
  const char* trace = std::getenv("TRACKER_TRACE");
  std::unique_ptr<FrameTracker> tracker =
      argc == 2 ? makePeerTracker(argv[1], trace ? trace : "") : nullptr;
  if (!tracker) {
    std::cerr << "usage: peer-tracker NAME, with NAME one of:";
    for (const auto& name : peerTrackerNames()) std::cerr << " " << name;
    std::cerr << std::endl;
    return 2;
  }
  VOT vot("region.txt", "images.txt", "output.txt");
  if (const int signal = runExchange(vot, *tracker)) endBySignal(signal);
  return 0;
}
