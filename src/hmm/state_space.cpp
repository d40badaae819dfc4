/*
 * Converts between state numbers, tracker flags and agreement masks, and supplies the designed
 * transition weights. designedTransition gives raw weights whose rows need not sum to one, so
 * normaliseRows has to run over the filled matrix before it holds probabilities.
 */
#include "hmm/state_space.h"

bool StateSpace::isExcluded(int state, const std::vector<int>& masks) const {
  for (int k = 0; k < trackers; ++k) {
    if (!isCorrect(state, k)) continue;
    const int mask = k < int(masks.size()) ? masks[k] : 0;
    for (int other = k + 1; other < trackers; ++other)
      if (isCorrect(state, other) && !((mask >> other) & 1)) return true;
  }
  return false;
}

int StateSpace::stateOfFlags(const std::vector<int>& flags) const {
  int flagSum = 0;
  int flaggedBits = 0;
  for (int k = 0; k < trackers && k < int(flags.size()); ++k) {
    flagSum += flags[k];
    if (flags[k] == 1) flaggedBits += 1 << (trackers - 1 - k);
  }
  if (flagSum == 0) return allWrong();
  if (flagSum == trackers) return 0;
  // With three trackers and flags 1, 0, 1 the bits are 4 + 1 = 5, so the state is 8 - 1 - 5 = 2.
  return states() - 1 - flaggedBits;
}

void StateSpace::writePattern(std::ostream& out, int state) const {
  const int p = pattern(state);
  for (int bit = trackers - 1; bit >= 0; --bit) out << (((p >> bit) & 1) ? '1' : '0');
}

void normaliseRows(cv::Mat& transitions) {
  for (int i = 0; i < transitions.rows; ++i) {
    double rowSum = 0.0;
    for (int j = 0; j < transitions.cols; ++j) rowSum += transitions.at<double>(i, j);
    for (int j = 0; j < transitions.cols; ++j) transitions.at<double>(i, j) /= rowSum;
  }
}

double designedTransition(int from, int to, int allWrong, double leaveAllWrong) {
  if (from == to) return DesignedTransitions::stay;
  // Tested before the zero case, so the all-wrong state can return straight to all correct.
  if (from == allWrong) return leaveAllWrong;
  if (to == 0) return 0.0;
  if (to == allWrong) return DesignedTransitions::toAllWrong;
  return DesignedTransitions::fall;
}
