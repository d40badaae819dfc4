#pragma once

#include <iostream>
#include <vector>

#include <opencv2/core.hpp>

#include "hmm/slot_density.h"
#include "hmm/state_space.h"
#include "hmm/tracker_model.h"

// How the learning model weighs its priors against what a sequence shows.
struct LearningSettings {
  // Pseudo-transitions per state that the designed transition probabilities
  // count for against the transitions a sequence shows.
  double transitionPriorWeight = 50.0;
  // The designed probability of leaving the all-wrong state for each other
  // state, before the rows are normalised; the designed 1e-10 makes it
  // absorbing.
  double leaveAllWrong = 0.02;
  // Frames' worth of evidence that each observation density's prior counts for.
  double densityPriorWeight = 20.0;
  // Steps between detections that the transition re-estimation looks back on.
  int window = 300;
};

// A model of which trackers are correct that learns from the sequence. The
// observation densities of correct and wrong trackers are fitted to the frames
// that a verified detection labels (the trackers that agree with it are
// correct, the others wrong), under measured priors. The transitions are
// re-estimated at every detection from the expected transitions of the frames
// since the one before (forward-backward, ending in the state the detection
// shows), under a Dirichlet prior of the designed probabilities in which the
// all-wrong state can be left, and only over transitions the filter makes:
// after a detection it restarts with every tracker correct, as every tracker
// has been moved onto the detection. A detection that agrees with no tracker
// labels nothing: it may be another object; nor does a detection label a
// tracker whose verification is doubted.
class LearningModel : public TrackerModel {
 public:
  explicit LearningModel(const LearningSettings& settings = {});

  void init(int numTrackers, int obsPerTracker, Properties& properties) override;
  void processNextFrame(bool detection, std::vector<int> v, std::vector<double> observations) override;
  void setCommentary(std::ostream* stream) override { commentary = stream; }
  void trackersMoved(const std::vector<bool>& moved) override;
  void doubtVerifications(const std::vector<bool>& doubtful) override { doubted = doubtful; }

  int mostProbablePattern() const override { return pattern(best); }
  const std::vector<bool>& correctFlags() const override { return trackersCorrect; }
  const std::vector<double>& marginals() const override { return marginalProb; }
  const std::vector<double>& stateLikelihoods() const override { return stateLikelihood; }
  const std::vector<double>& statePosteriors() const override { return statePosterior; }
  cv::Mat belief() const override;
  const cv::Mat& transitions() const override { return transitionMatrix; }
  std::vector<std::pair<double, double>> densityParameters() const override;
  int steps() const override { return stepCount; }
  int trackerCount() const override { return numTrackers; }

  // The observation likelihood of a state.
  double likelihood(int state, const std::vector<double>& observations) const;
  const SlotDensity& density(int slot, bool correct) const;

 private:
  struct Step {
    std::vector<double> observations;
    std::vector<char> allowed;
    // The filtered state probabilities after the step.
    std::vector<double> filtered;
  };

  int pattern(int state) const { return space.pattern(state); }
  bool isCorrect(int state, int tracker) const { return space.isCorrect(state, tracker); }
  void learnLabels(const std::vector<double>& observations, const std::vector<bool>& correct);
  // Expected transitions of the steps since the last detection, ending in the
  // anchored state, added to the counts; the transitions re-fitted.
  void reestimate();
  void refitTransitions();
  void logStates() const;

  LearningSettings settings;
  std::ostream* commentary = &std::cout;
  StateSpace space;
  int numTrackers = 0, numStates = 0, obsPerTracker = 0, numObservations = 0;
  int stepCount = 0;
  cv::Mat transitionMatrix, priorCounts, counts;
  std::vector<SlotDensity> correctDensities, wrongDensities;
  // The filtered state probabilities after the last step.
  std::vector<double> forward;
  // Whether the next step starts afresh from the all-correct state.
  bool restart = true;
  // The trackers whose verification the next detection step is not to learn.
  std::vector<bool> doubted;
  // The steps since the last detection, and the state probabilities before
  // the first of them.
  std::vector<Step> segment;
  std::vector<double> segmentStart;

  int best = 0;
  std::vector<bool> trackersCorrect;
  std::vector<double> marginalProb, stateLikelihood, statePosterior;
};
