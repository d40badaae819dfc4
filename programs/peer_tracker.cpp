// Runs one of OpenCV's own trackers under the file exchange: region.txt and
// images.txt in, output.txt out, exactly like `tracker`; with TRACKER_TRACE
// set, whether it holds the object on each frame goes to that file.
#include <algorithm>
#include <cstdlib>

#include "base/exchange_runner.h"
#include "base/lost_output.h"
#include "peers/peer_trackers.h"
#include "base/vot.h"
#include "cli/usage.h"

int main(int argc, char** argv) {
  const std::vector<std::string>& names = peerTrackerNames();
  if (const bool help = helpAsked(argc, argv);
      help || argc != 2 || std::find(names.begin(), names.end(), argv[1]) == names.end())
    return printUsage(nameChoiceUsage("peer-tracker", names), help);
  const LostOutputWatch lostOutput;  // the trace's, for the run to stop on
  // The exchange's files first, so that the trace can never be one of them.
  VOT vot("region.txt", "images.txt", "output.txt");
  const char* trace = std::getenv("TRACKER_TRACE");
  std::unique_ptr<FrameTracker> tracker = makePeerTracker(argv[1], trace ? trace : "");
  return exitAs(runExchange(vot, *tracker));
}
