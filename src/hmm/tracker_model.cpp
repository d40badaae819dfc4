#include "hmm/tracker_model.h"

#include "hmm/hmm.h"

std::unique_ptr<TrackerModel> makeTrackerModel(const Properties&) {
  return std::make_unique<HMMclass>();
}
