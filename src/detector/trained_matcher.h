#pragma once

#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>

// A clone of a descriptor matcher trained on one set of train rows, kept while
// the rows stay the same. Its matches are those of a clone trained afresh for
// every query, provided that training draws the same random numbers: OpenCV's
// k-d trees are randomised from the training thread's cv::theRNG(), so
// training runs with that generator set to a state the caller chooses.
class TrainedMatcher {
 public:
  // Trains an empty clone of `prototype` on a copy of `rows`, with this
  // thread's cv::theRNG() at `generatorState` meanwhile and restored after;
  // nothing is done when the last training had equal rows and state. Returns
  // the state in which training left the generator.
  uint64 train(const cv::DescriptorMatcher& prototype, const cv::Mat& rows, uint64 generatorState);

  // The nearest train row of every query row, as the matcher's own match
  // gives them, searched in parallel; none before training.
  void match(const cv::Mat& query, std::vector<cv::DMatch>& matches);

  // Forgets the training, as after a change of prototype.
  void reset();

 private:
  cv::Ptr<cv::DescriptorMatcher> matcher;
  cv::Mat trainRows;
  uint64 stateBefore = 0;
  uint64 stateAfter = 0;
};
