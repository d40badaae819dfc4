#pragma once

#include <iostream>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "hmm/step_history.h"
#include "hmm/tracker_model.h"
#include "base/properties.h"

// Hidden Markov model over which trackers are currently correct. State s has
// the correctness pattern numStates - 1 - s, tracker 0 in the highest bit, so
// state 0 holds every tracker correct and the last state every tracker wrong.
// Observations are similarity scores in [0, 1] with beta densities per slot,
// one pair for a correct and one for a wrong tracker. Detection steps anchor
// the state and trigger a windowed Baum-Welch re-estimation of the
// transitions and densities. Every step logs its work on `commentary`.
class HMMclass : public TrackerModel {
 public:
  std::vector<bool> trackersCorrect;
  std::vector<double> marginalProb;
  int currentState = 0;
  // Of the last step's forward pass, per state: the observation likelihood
  // (NaN for a state the agreement masks exclude) and the forward value
  // divided by the sum over states, before a detection anchors the step.
  std::vector<double> stateLikelihood;
  std::vector<double> statePosterior;
  int numStates = 0;
  int numTrackers = 0;
  int numObservations = 0;
  int obsPerTracker = 0;
  int frameCount = 0;
  int learningWindow = 300;
  int baumWelchIterations = 3;
  // Re-estimated transition probabilities below this (but above 0) are raised
  // to it; 0 keeps them as they come.
  double minTransition = 0.0;
  // A detection step that anchors the all-wrong state re-estimates nothing.
  bool skipAllWrongAnchors = false;
  cv::Mat transitionMatrix;
  std::vector<std::pair<double, double>> betaParams;
  // Steps at which the state was anchored; step 0 is the start of the sequence.
  std::vector<int> anchorFrames;
  // Indexed by step number. Only the steps that a later re-estimation can still
  // read are stored, unless keepEveryStep is set.
  StepHistory<cv::Mat> alphaHistory;
  StepHistory<cv::Mat> allowedHistory;
  StepHistory<cv::Mat> detectionHistory;
  StepHistory<std::vector<double>> observationHistory;
  // Keeps every step and every anchor; only for checking that dropping the
  // unreachable ones changes nothing.
  bool keepEveryStep = false;
  std::ostream* commentary = &std::cout;

  void init(int numTrackers, int obsPerTracker, Properties& properties) override;
  // v holds agreement masks on a tracking step (bit k' of v[k] set when
  // trackers k and k' agree) and verification flags on a detection step.
  void processNextFrame(bool detection, std::vector<int> v, std::vector<double> observations) override;
  void setCommentary(std::ostream* stream) override { commentary = stream; }

  int mostProbablePattern() const override { return currentState; }
  const std::vector<bool>& correctFlags() const override { return trackersCorrect; }
  const std::vector<double>& marginals() const override { return marginalProb; }
  const std::vector<double>& stateLikelihoods() const override { return stateLikelihood; }
  const std::vector<double>& statePosteriors() const override { return statePosterior; }
  cv::Mat belief() const override { return alphaHistory.empty() ? cv::Mat() : alphaHistory.back(); }
  const cv::Mat& transitions() const override { return transitionMatrix; }
  std::vector<std::pair<double, double>> densityParameters() const override { return betaParams; }
  int steps() const override { return frameCount; }
  int trackerCount() const override { return numTrackers; }

  // Observation likelihood of a state; empty params stand for betaParams.
  double fObs(int state, std::vector<double>& observations, std::vector<std::pair<double, double>> params);
  double betaDistribution(double x, std::pair<double, double>& ab);
  double beta(double a, double b);

  double computeHMMLikelihood(int anchorIndex, int from, int to, std::vector<std::pair<double, double>>& params);
  void reestimateHMMParams();

 private:
  int pattern(int state) const { return numStates - 1 - state; }
  bool isCorrect(int state, int tracker) const { return (pattern(state) >> (numTrackers - 1 - tracker)) & 1; }
  bool isExcluded(int state, const std::vector<int>& masks) const;
  cv::Mat allCorrectState() const;
  void logPattern(int state) const;
  // The two halves of fObs over the first `slots` observation values: the
  // product of the unnormalised densities and the product of their normalisers.
  double densityProduct(int state, const std::vector<double>& observations, int slots,
                        const std::vector<std::pair<double, double>>& pairs);
  double normaliser(int state, int slots, const std::vector<std::pair<double, double>>& pairs);
  // Slot j's value as its density is evaluated, and the pair that evaluates it.
  double evaluatedValue(double x, bool correct) const;
  const std::pair<double, double>& slotPair(int state, int j,
                                            const std::vector<std::pair<double, double>>& pairs) const;
  void normaliseTransitionRows();
  void recordTrackingStep(const cv::Mat& alpha, const cv::Mat& allowed, int best);
  void recordDetectionStep(const std::vector<int>& flags, std::vector<double>& observations);
  void dropUnreachableSteps();
  // One Baum-Welch round over [start, last]; false when it left the likelihood unchanged.
  bool reestimationRound(int firstAnchor, int start, int last);
};
