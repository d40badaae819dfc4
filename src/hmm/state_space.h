#pragma once

#include <iostream>
#include <vector>

#include <opencv2/core.hpp>

// The states of a model of which of `trackers` trackers are correct. State s
// holds the correctness pattern states - 1 - s, tracker 0 in the highest bit:
// state 0 holds every tracker correct, the last state every tracker wrong.
struct StateSpace {
  // Beyond these the state count (2^trackers), the transition matrix and the
  // densities' products explode.
  static constexpr int maxTrackers = 8;
  static constexpr int maxObservationsPerTracker = 64;

  int trackers = 0;

  int states() const { return 1 << trackers; }
  int allWrong() const { return states() - 1; }
  int pattern(int state) const { return states() - 1 - state; }
  bool isCorrect(int state, int tracker) const {
    return (pattern(state) >> (trackers - 1 - tracker)) & 1;
  }
  // Whether two trackers that the state holds correct do not agree: bit k'
  // of masks[k] is set when trackers k and k' agree.
  bool isExcluded(int state, const std::vector<int>& masks) const;
  // The state in which exactly the trackers flagged 1 are correct; none
  // flagged is the all-wrong state, flags that add up to the tracker count
  // the all-correct one.
  int stateOfFlags(const std::vector<int>& flags) const;
  // The state's pattern as binary digits, tracker 0 first.
  void writePattern(std::ostream& out, int state) const;
};

// The designed transition probabilities before the rows are normalised: a
// state stays as it is with `stay`; a correct state can fall to any other, a
// partly wrong one never returns to all correct at once, and the all-wrong
// state is left for each other state with `leaveAllWrong`.
struct DesignedTransitions {
  static constexpr double stay = 0.98;
  static constexpr double fall = 0.05;
  static constexpr double toAllWrong = 0.001;
};
double designedTransition(int from, int to, int allWrong, double leaveAllWrong);

// Divides each row of a square transition matrix (CV_64F) by its sum.
void normaliseRows(cv::Mat& transitions);
