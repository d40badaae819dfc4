/*
 * Keeps a forward value for each correctness state of the trackers and advances it by one step per
 * frame. init builds the transition matrix and starting densities and stores step 0; it has to run
 * first, as processNextFrame returns at once while the histories are empty. Each frame predicts
 * the states from the last forward values, weighs them with the likelihood from fObs and publishes
 * posteriors and marginals. The step is then stored as computed or, on a detection, collapsed onto
 * the state the flags name before the re-estimation runs. Last, history that no later
 * re-estimation can reach is dropped.
 */
#include "hmm/hmm.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

#include "hmm/anchor_window.h"
#include "hmm/state_space.h"

namespace {

constexpr double leaveAllWrongProbability = 1e-10;

// Normalised, these are the densities 2x and 2(1 - x): a score of 0.8 weighs 1.6 for a correct
// tracker and 0.4 for a wrong one.
const std::pair<double, double> correctPrior{2.0, 1.0};
const std::pair<double, double> wrongPrior{1.0, 2.0};

// Forward values outside these bounds are rescaled before they leave the
// range of doubles.
constexpr double hugeAlpha = 1e200;
constexpr double tinyAlpha = 1e-200;

// Observations are kept off the densities' poles at 0 and 1.
constexpr double nearlyOne = 0.99999;
constexpr double observationShift = 1e-5;

}  // namespace

void HMMclass::init(int trackers, int perTracker, Properties& properties) {
  numTrackers = std::clamp(trackers, 0, StateSpace::maxTrackers);
  numStates = 1 << numTrackers;
  obsPerTracker = std::clamp(perTracker, 0, StateSpace::maxObservationsPerTracker);
  numObservations = numTrackers * obsPerTracker;
  learningWindow = 300;
  baumWelchIterations = 3;
  minTransition = properties.hmm_minTransition;
  skipAllWrongAnchors = properties.hmm_skipAllWrongAnchors != 0;

  transitionMatrix = cv::Mat::zeros(numStates, numStates, CV_64F);
  for (int i = 0; i < numStates; ++i)
    for (int j = 0; j < numStates; ++j) transitionMatrix.at<double>(i, j) =
          designedTransition(i, j, numStates - 1, leaveAllWrongProbability);
  // With one tracker, state 1 is the all-wrong state and this entry its only way back to correct.
  // It is replaced before the rows are normalised, so that the new value is scaled with its row.
  if (numTrackers == 1) transitionMatrix.at<double>(1, 0) = DesignedTransitions::toAllWrong;
  *commentary << transitionMatrix << std::endl;
  normaliseTransitionRows();
  *commentary << transitionMatrix << std::endl;

  betaParams.assign(numObservations, correctPrior);
  betaParams.insert(betaParams.end(), numObservations, wrongPrior);

  // Step 0 counts as an anchor and gets an entry in each history, so that a step's number is also
  // its index.
  anchorFrames = {0};
  frameCount = 0;
  alphaHistory.clear();
  allowedHistory.clear();
  detectionHistory.clear();
  observationHistory.clear();
  alphaHistory.push_back(allCorrectState());
  allowedHistory.push_back(allCorrectState());
  detectionHistory.push_back(allCorrectState());
  observationHistory.push_back(std::vector<double>(numObservations, 1.0));

  trackersCorrect.assign(numTrackers, true);
  // The chain starts in the all-correct state for sure.
  marginalProb.assign(numTrackers, 1.0);
  currentState = pattern(0);
}

void HMMclass::processNextFrame(bool detection, std::vector<int> v, std::vector<double> observations) {
  if (alphaHistory.empty()) return;  // never initialised

  frameCount += 1;
  *commentary << "Observables : ";
  for (double value : observations) *commentary << value << ", ";
  *commentary << std::endl;

  // The start of the sequence has no observations of its own: it borrows the first ones.
  if (observationHistory.size() == 1) observationHistory[0] = observations;
  observationHistory.push_back(observations);

  // After an anchor the chain restarts from the all-correct state.
  cv::Mat prev = anchorFrames.back() == frameCount - 1 ? allCorrectState() : alphaHistory.back().clone();
  *commentary << "current Alpha " << prev << std::endl;

  cv::Mat alpha = cv::Mat::zeros(numStates, 1, CV_64F);
  cv::Mat allowed = cv::Mat::ones(numStates, 1, CV_64F);
  double maxAlpha = 0.0;
  int best = 0;
  double minPositive = std::numeric_limits<double>::max();
  double sum = 0.0;
  stateLikelihood.assign(numStates, std::nan(""));
  for (int s = 0; s < numStates; ++s) {
    if (isExcluded(s, v)) {
      allowed.at<double>(s) = 0.0;
      logPattern(s);
      *commentary << " -> " << -1 << std::endl;
      continue;
    }
    double value = 0.0;
    for (int j = 0; j < numStates; ++j) value += prev.at<double>(j) * transitionMatrix.at<double>(j, s);
    const double likelihood = fObs(s, observations, {});
    stateLikelihood[s] = likelihood;
    logPattern(s);
    *commentary << " -> " << likelihood << std::endl;
    value *= likelihood;
    alpha.at<double>(s) = value;
    // With >=, the later state wins a tie; if every admitted value is 0, best ends at the last
    // admitted state.
    if (value >= maxAlpha) {
      maxAlpha = value;
      best = s;
    }
    if (value <= minPositive && value > 0.0) minPositive = value;
    sum += value;
  }

  // No positive value, or the largest one about to leave the range of doubles
  // either way; the smallest ones may lag far behind it.
  if (minPositive > hugeAlpha || maxAlpha > hugeAlpha || (maxAlpha > 0.0 && maxAlpha < tinyAlpha)) {
    *commentary << "NORMALIZATION : " << maxAlpha << ", " << minPositive << std::endl;
    // Dividing by the largest value keeps the ratios between states: 1e-210 and 5e-211 become 1
    // and 0.5, with sum 1.5. A zero or infinite maximum is no usable divisor, so the values then
    // stay.
    if (std::isfinite(maxAlpha) && maxAlpha != 0.0) {
      sum = 0.0;
      for (int s = 0; s < numStates; ++s) {
        alpha.at<double>(s) /= maxAlpha;
        sum += alpha.at<double>(s);
      }
    }
  }

  // When all values are 0, dividing by 1 leaves posteriors and marginals at 0 instead of NaN.
  const double divisor = sum == 0.0 ? 1.0 : sum;
  statePosterior.resize(numStates);
  for (int s = 0; s < numStates; ++s) statePosterior[s] = alpha.at<double>(s) / divisor;
  marginalProb.assign(numTrackers, 0.0);
  for (int k = 0; k < numTrackers; ++k)
    for (int s = 0; s < numStates; ++s)
      if (isCorrect(s, k)) marginalProb[k] += alpha.at<double>(s) / divisor;
  currentState = pattern(best);

  if (detection)
    recordDetectionStep(v, observations);
  else
    recordTrackingStep(alpha, allowed, best);

  if (!keepEveryStep) dropUnreachableSteps();
}

void HMMclass::recordTrackingStep(const cv::Mat& alpha, const cv::Mat& allowed, int best) {
  *commentary << "new Alpha " << alpha << std::endl;
  // Stored without dividing by the sum; the next step continues from these values, which is why
  // processNextFrame watches their size.
  alphaHistory.push_back(alpha);
  allowedHistory.push_back(allowed);
  detectionHistory.push_back(cv::Mat::zeros(numStates, 1, CV_64F));
  for (int k = 0; k < numTrackers; ++k) trackersCorrect[k] = isCorrect(best, k);
}

void HMMclass::recordDetectionStep(const std::vector<int>& flags, std::vector<double>& observations) {
  cv::Mat alpha = cv::Mat::zeros(numStates, 1, CV_64F);
  cv::Mat allowed = cv::Mat::zeros(numStates, 1, CV_64F);
  *commentary << "Tracker Correct : ";
  for (int flag : flags) *commentary << flag << ", ";
  *commentary << std::endl;

  const int anchored = StateSpace{numTrackers}.stateOfFlags(flags);
  // The anchored state's forward value is its bare likelihood: neither the previous step nor the
  // transitions enter it.
  alpha.at<double>(anchored) = fObs(anchored, observations, {});
  allowed.at<double>(anchored) = 1.0;
  *commentary << "det Alpha " << alpha << std::endl;

  // The first state wins a tie, so a zero likelihood reports the all-correct state.
  double maxAlpha = -1.0;
  int best = 0;
  for (int s = 0; s < numStates; ++s) {
    if (alpha.at<double>(s) > maxAlpha) {
      maxAlpha = alpha.at<double>(s);
      best = s;
    }
  }
  currentState = pattern(best);

  alphaHistory.push_back(alpha);
  allowedHistory.push_back(allowed);
  // Copying a cv::Mat shares its data, so the clone keeps this entry independent of the one in
  // alphaHistory.
  detectionHistory.push_back(alpha.clone());
  anchorFrames.push_back(frameCount);
  reestimateHMMParams();
  // Matches the restart: the next step begins from the all-correct state, whatever state was
  // anchored here.
  trackersCorrect.assign(numTrackers, true);
}

void HMMclass::dropUnreachableSteps() {
  // With window 300, anchors 0, 200 and 500 and frame 510, the search goes back to 200 and stops,
  // since 511 - 200 is not below 300; steps and anchors before 200 can go.
  const int oldest = oldestStepStillRead(anchorFrames, frameCount, learningWindow);
  alphaHistory.dropBefore(oldest);
  allowedHistory.dropBefore(oldest);
  detectionHistory.dropBefore(oldest);
  observationHistory.dropBefore(oldest);
  // The newest anchor stays even when unreachable: the next detection step
  // measures its gap from it.
  auto firstKept = std::lower_bound(anchorFrames.begin(), anchorFrames.end(), oldest);
  // With the single anchor 0 at frame 400 and window 300, oldest is 400 and lower_bound finds
  // nothing; stepping back keeps anchor 0.
  if (firstKept == anchorFrames.end()) --firstKept;
  anchorFrames.erase(anchorFrames.begin(), firstKept);
}

bool HMMclass::isExcluded(int state, const std::vector<int>& masks) const {
  return StateSpace{numTrackers}.isExcluded(state, masks);
}

double HMMclass::fObs(int state, std::vector<double>& observations, std::vector<std::pair<double, double>> params) {
  if (state < 0 || state >= numStates) return 0.0;
  const std::vector<std::pair<double, double>>& pairs =
      int(params.size()) == 2 * numObservations ? params : betaParams;
  // A missing observation value contributes nothing.
  const int slots = std::min(numObservations, int(observations.size()));
  return densityProduct(state, observations, slots, pairs) / normaliser(state, slots, pairs);
}

// At x = 1 a density with b above 1 would be 0 and wipe out the state's whole product, so 1.0 is
// evaluated as 0.99999. Values near 0 are moved up for wrong slots only: in a correct slot with a
// above 1, a 0 still makes the likelihood 0.
double HMMclass::evaluatedValue(double x, bool correct) const {
  if (x > nearlyOne) return x - observationShift;
  if (x < observationShift && !correct) return x + observationShift;
  return x;
}

const std::pair<double, double>& HMMclass::slotPair(int state, int j,
                                                    const std::vector<std::pair<double, double>>& pairs) const {
  // The correct pairs come first, then the wrong ones. With 3 trackers of 3 slots, slot 4 belongs
  // to tracker 1; its correct pair is at 4, its wrong pair at 9 + 4 = 13.
  return isCorrect(state, j / obsPerTracker) ? pairs[j] : pairs[numObservations + j];
}

double HMMclass::densityProduct(int state, const std::vector<double>& observations, int slots,
                                const std::vector<std::pair<double, double>>& pairs) {
  double product = 1.0;
  for (int j = 0; j < slots; ++j) {
    std::pair<double, double> ab = slotPair(state, j, pairs);
    product *= betaDistribution(evaluatedValue(observations[j], isCorrect(state, j / obsPerTracker)), ab);
  }
  return product;
}

double HMMclass::normaliser(int state, int slots, const std::vector<std::pair<double, double>>& pairs) {
  double product = 1.0;
  for (int j = 0; j < slots; ++j) {
    const std::pair<double, double>& ab = slotPair(state, j, pairs);
    product *= beta(ab.first, ab.second);
  }
  return product;
}

double HMMclass::betaDistribution(double x, std::pair<double, double>& ab) {
  return std::pow(x, ab.first - 1.0) * std::pow(1.0 - x, ab.second - 1.0);
}

// std::tgamma overflows a double above about 171, so a + b has to stay below that. The starting
// pair (2, 1) gives 1 * 1 / 2 = 0.5.
double HMMclass::beta(double a, double b) { return std::tgamma(a) * std::tgamma(b) / std::tgamma(a + b); }

cv::Mat HMMclass::allCorrectState() const {
  cv::Mat state = cv::Mat::zeros(numStates, 1, CV_64F);
  state.at<double>(0) = 1.0;
  return state;
}

void HMMclass::logPattern(int state) const { StateSpace{numTrackers}.writePattern(*commentary, state); }

void HMMclass::normaliseTransitionRows() { normaliseRows(transitionMatrix); }
