/*
 * Picks the model: LearningModel when hmm_model is 1, HMMclass for every other value.
 */
#include "hmm/tracker_model.h"

#include "hmm/hmm.h"
#include "hmm/learning_model.h"

std::unique_ptr<TrackerModel> makeTrackerModel(const Properties& properties) {
  if (properties.hmm_model == 1) return std::make_unique<LearningModel>();
  return std::make_unique<HMMclass>();
}
