#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "fot/local_tracker.h"
#include "base/properties.h"

// Per-frame predictors of whether each local tracker's new position can be
// trusted. NaN marks a value that was not computed.
class ReliabilityPrediction {
 public:
  // Bits of `predictorType`.
  static constexpr int kFlowError = 1;
  static constexpr int kNcc = 2;
  static constexpr int kNeighbourhood = 4;
  static constexpr int kForwardBackward = 8;
  static constexpr int kMarkov = 16;

  int predictorType = 0;
  cv::Mat patchPrev;
  cv::Mat patchCur;
  cv::Mat nccResult;
  float nhSimilarityThrSquared = 0;

  void init(Properties& p);
  void predictReliability(cv::Mat& prev, cv::Mat& cur, std::vector<LocalTracker>& trackers);
  // Correlation of the patches around the previous and the tracked position.
  float computeNCCSimilarity(cv::Mat& prev, cv::Mat& cur, LocalTracker& t);
  // Probability of supporting the next estimate, given the last outcome.
  float computeMarkovTransitionProb(LocalTracker& t);
  // Similarity [s cos, -s sin, tx; s sin, s cos, ty] that moves the pair, acting
  // on coordinates relative to the pair's previous midpoint; `m` gets 6 values.
  void findSimilarityTwoPointsLSQ(LocalTracker* a, LocalTracker* b, std::vector<float>& m);
  // Fraction of neighbour pairs whose motion predicts t's tracked position.
  float consistentNeighbourhood(LocalTracker& t);
};
