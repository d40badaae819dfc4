#pragma once

#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>

#include "detector/kd_forest.h"

// Randomised k-d trees of float rows, trained on one set of train rows and
// kept while the rows stay the same. Its matches are those of a
// cv::FlannBasedMatcher with the same trees and checks trained afresh for
// every query, provided that training draws the same random numbers: OpenCV's
// k-d trees are randomised from the training thread's cv::theRNG(), so
// training runs with that generator set to a state the caller chooses. The
// trees are our own build of the index's (KdForest), searched directly, and
// the only copy of the train rows kept is the forest's own.
class TrainedMatcher {
 public:
  // Trees of the index, and leaves checked per search.
  TrainedMatcher(int trees, int checks);

  // Trains new trees on a copy of `rows` (CV_32F), with this
  // thread's cv::theRNG() at `generatorState` meanwhile and restored after;
  // nothing is done when the last training had equal rows and state. Returns
  // the state in which training left the generator. Without rows there are
  // no trees.
  uint64 train(const cv::Mat& rows, uint64 generatorState);
  // The same on rows handed over, kept as they are where the forest can
  // (KdForest): no copy lives beside them while the trees are built.
  uint64 train(cv::Mat&& rows, uint64 generatorState);

  // The nearest train row of every query row, as the matcher's own match
  // gives them (distances as square roots of the trees' squared ones),
  // searched in parallel; none before training.
  void match(const cv::Mat& query, std::vector<cv::DMatch>& matches) const;

  // The forest's train rows; empty without trees. A caller may keep them in
  // place of its own, so that they are held once, but must not write into
  // them.
  cv::Mat rows() const;

  // Forgets the training.
  void reset();

 private:
  template <class Rows>
  uint64 trainOn(Rows&& rows, uint64 generatorState);

  int trees;
  int checks;
  KdForest forest;
  uint64 stateBefore = 0;
  uint64 stateAfter = 0;
};
