/*
 * Filters a belief over which trackers are correct and learns the filter's own parameters while
 * the sequence runs. State 0 has every tracker correct, the last state every tracker wrong. Steps
 * without a detection advance the forward probabilities and are buffered. A detection fixes the
 * state, teaches the slot densities its labels, re-estimates the transitions over the buffer and
 * empties it; the step after it starts again from state 0. Call `init` before the first step, and
 * announce doubted trackers before the detection they concern, since that step consumes the
 * doubts.
 */
#include "hmm/learning_model.h"

#include <algorithm>
#include <cmath>

namespace {

// What the observations of correct and wrong trackers look like before a
// sequence teaches otherwise: measured over the trackers of the designed
// fusion on the shared sequences (a tracker is correct there when it overlaps
// the truth by more than 0.3). Slots: the template score, the colour
// similarity, the tracker's own gated confidence.
struct SlotPriors {
  DensityPrior correct, wrong;
};

// Both returned priors carry the same weight, so correct and wrong densities give way to evidence
// at the same rate.
SlotPriors priorsOf(int tracker, int slot, int trackers, int perTracker, double weight) {
  auto prior = [weight](double mean, double spread, double zeroShare) {
    return DensityPrior{mean, spread, zeroShare, weight};
  };
  // The measured values hold only for three trackers with three slots each; other layouts get one
  // generic pair for all their slots.
  if (trackers != 3 || perTracker != 3) return {prior(0.75, 0.15, 0.01), prior(0.5, 0.2, 0.05)};
  if (slot == 0) return {prior(0.75, 0.15, 0.01), prior(0.52, 0.12, 0.01)};
  if (slot == 1) return {prior(0.85, 0.13, 0.01), prior(0.45, 0.22, 0.05)};
  switch (tracker) {
    // The flock's confidence is mostly 0 once it has lost the object.
    case 0: return {prior(0.83, 0.25, 0.2), prior(0.48, 0.28, 0.9)};
    // The filter's peak score tells little either way until a sequence shows it.
    case 1: return {prior(0.61, 0.11, 0.01), prior(0.61, 0.11, 0.01)};
    default: return {prior(0.40, 0.14, 0.01), prior(0.29, 0.10, 0.03)};
  }
}

// Values whose sum is zero or not finite are left as they are, so callers can still meet an
// all-zero vector afterwards.
void normalise(std::vector<double>& values) {
  double sum = 0.0;
  for (double v : values) sum += v;
  if (sum > 0.0 && std::isfinite(sum))
    for (double& v : values) v /= sum;
}

}  // namespace

LearningModel::LearningModel(const LearningSettings& settings) : settings(settings) {}

void LearningModel::init(int trackers, int perTracker, Properties&) {
  numTrackers = std::clamp(trackers, 0, StateSpace::maxTrackers);
  space = StateSpace{numTrackers};
  numStates = space.states();
  obsPerTracker = std::clamp(perTracker, 0, StateSpace::maxObservationsPerTracker);
  numObservations = numTrackers * obsPerTracker;
  stepCount = 0;

  // Each prior row is scaled to sum to `transitionPriorWeight`. With 50, the prior and the
  // evidence weigh the same once about 50 expected departures from that state have been counted.
  priorCounts = cv::Mat::zeros(numStates, numStates, CV_64F);
  for (int i = 0; i < numStates; ++i) {
    double rowSum = 0.0;
    for (int j = 0; j < numStates; ++j)
      rowSum += designedTransition(i, j, numStates - 1, settings.leaveAllWrong);
    for (int j = 0; j < numStates; ++j)
      priorCounts.at<double>(i, j) = settings.transitionPriorWeight *
                                     designedTransition(i, j, numStates - 1, settings.leaveAllWrong) /
                                     rowSum;
  }
  // These counts gather over the whole sequence; only another `init` clears them.
  counts = cv::Mat::zeros(numStates, numStates, CV_64F);
  refitTransitions();
  *commentary << transitionMatrix << std::endl;

  correctDensities.clear();
  wrongDensities.clear();
  for (int j = 0; j < numObservations; ++j) {
    // Slots are grouped by tracker: with three per tracker, slot 7 is slot 1 of tracker 2.
    const SlotPriors p = priorsOf(j / std::max(obsPerTracker, 1), j % std::max(obsPerTracker, 1),
                                  numTrackers, obsPerTracker, settings.densityPriorWeight);
    correctDensities.emplace_back(p.correct);
    wrongDensities.emplace_back(p.wrong);
  }

  forward.assign(numStates, 0.0);
  if (numStates > 0) forward[0] = 1.0;
  restart = true;
  doubted.clear();
  segment.clear();
  segmentStart = forward;
  best = 0;
  trackersCorrect.assign(numTrackers, true);
  marginalProb.assign(numTrackers, 1.0);
  // NaN marks a state whose likelihood was not computed in the current step.
  stateLikelihood.assign(numStates, std::nan(""));
  statePosterior = forward;
}

const SlotDensity& LearningModel::density(int slot, bool correct) const {
  return correct ? correctDensities[slot] : wrongDensities[slot];
}

// Slots are multiplied as if independent given the state. Surplus observations are ignored and
// absent ones contribute no factor, so an empty vector gives 1 for every state and leaves the
// decision to the transitions.
double LearningModel::likelihood(int state, const std::vector<double>& observations) const {
  double product = 1.0;
  const int slots = std::min(numObservations, int(observations.size()));
  for (int j = 0; j < slots; ++j)
    product *= density(j, isCorrect(state, j / obsPerTracker)).density(observations[j]);
  return product;
}

void LearningModel::processNextFrame(bool detection, std::vector<int> v, std::vector<double> observations) {
  if (numStates == 0) return;  // never initialised
  ++stepCount;
  *commentary << "Observables : ";
  for (double value : observations) *commentary << value << ", ";
  *commentary << std::endl;

  std::vector<double> prev = forward;
  // After a detection `forward` still holds the anchored state for `belief`, so the all-correct
  // start is put in place here, and `segmentStart` takes the same value for the re-estimation to
  // begin from.
  if (restart) {
    prev.assign(numStates, 0.0);
    prev[0] = 1.0;
    segmentStart = prev;
  }

  Step step{observations, std::vector<char>(numStates, 1), {}};
  std::vector<double> alpha(numStates, 0.0);
  stateLikelihood.assign(numStates, std::nan(""));
  for (int s = 0; s < numStates; ++s) {
    // The flags rule out states only on steps without a detection; on a detection they name the
    // state to anchor to. A ruled-out state keeps probability 0 and a NaN likelihood.
    if (!detection && space.isExcluded(s, v)) {
      step.allowed[s] = 0;
      continue;
    }
    double predicted = 0.0;
    for (int j = 0; j < numStates; ++j) predicted += prev[j] * transitionMatrix.at<double>(j, s);
    stateLikelihood[s] = likelihood(s, observations);
    alpha[s] = predicted * stateLikelihood[s];
  }
  normalise(alpha);
  logStates();
  // On a detection too, this and the marginals show what the filter believed before the state was
  // fixed.
  statePosterior = alpha;
  marginalProb.assign(numTrackers, 0.0);
  for (int k = 0; k < numTrackers; ++k)
    for (int s = 0; s < numStates; ++s)
      if (isCorrect(s, k)) marginalProb[k] += alpha[s];
  // A later state wins a tie, as in the designed model.
  best = 0;
  // If every probability is 0, the tie rule ends at the last state, all trackers wrong.
  for (int s = 1; s < numStates; ++s)
    if (alpha[s] >= alpha[best]) best = s;

  if (!detection) {
    forward = alpha;
    restart = false;
    step.filtered = alpha;
    segment.push_back(std::move(step));
    // The window looks back a bounded number of steps: the oldest one's
    // filtered probabilities become the start of what is kept.
    if (int(segment.size()) > settings.window) {
      // Must be copied before the erase. With a window of 300, the 301st step drops the first one,
      // whose filtered probabilities then precede the second.
      segmentStart = segment.front().filtered;
      segment.erase(segment.begin());
    }
    for (int k = 0; k < numTrackers; ++k) trackersCorrect[k] = isCorrect(best, k);
    return;
  }

  *commentary << "Tracker Correct : ";
  for (int flag : v) *commentary << flag << ", ";
  *commentary << std::endl;
  const int anchored = space.stateOfFlags(v);
  std::vector<bool> labels(numTrackers);
  for (int k = 0; k < numTrackers; ++k) labels[k] = isCorrect(anchored, k);
  // Labels are learnt before `reestimate`, so the buffered steps are scored with densities that
  // already include this detection.
  if (anchored != numStates - 1) learnLabels(observations, labels);
  doubted.clear();
  // Admitting only the anchored state is what makes the backward pass end there.
  step.allowed.assign(numStates, 0);
  step.allowed[anchored] = 1;
  step.filtered.assign(numStates, 0.0);
  step.filtered[anchored] = 1.0;
  segment.push_back(std::move(step));
  reestimate();
  segment.clear();

  forward.assign(numStates, 0.0);
  forward[anchored] = 1.0;
  restart = true;
  // `best` keeps the state that the detection showed, while the flags below already describe the
  // trackers after their move.
  best = anchored;
  trackersCorrect.assign(numTrackers, true);
}

// Each value goes to exactly one of its slot's two densities, with the weight of a full frame.
// Trackers beyond the end of `doubted` count as not doubted.
void LearningModel::learnLabels(const std::vector<double>& observations,
                                const std::vector<bool>& correct) {
  const int slots = std::min(numObservations, int(observations.size()));
  for (int j = 0; j < slots; ++j) {
    const int tracker = j / obsPerTracker;
    if (tracker < int(doubted.size()) && doubted[tracker]) continue;
    (correct[tracker] ? correctDensities[j] : wrongDensities[j]).learn(observations[j], 1.0);
  }
}

// One expectation pass: forward and backward values over the segment give each step's transition
// posterior, which is added to `counts`. `transitionMatrix` must stay unchanged until the refit at
// the end, as all three loops read it.
void LearningModel::reestimate() {
  const int n = int(segment.size());
  if (n == 0) return;
  // Per step, the likelihood of each admitted state under the densities
  // learnt so far; the anchored step admits its one state.
  std::vector<std::vector<double>> emit(n, std::vector<double>(numStates, 0.0));
  for (int t = 0; t < n; ++t)
    for (int s = 0; s < numStates; ++s)
      if (segment[t].allowed[s])
        emit[t][s] = t == n - 1 ? 1.0 : likelihood(s, segment[t].observations);

  auto T = [&](int i, int j) { return transitionMatrix.at<double>(i, j); };
  std::vector<std::vector<double>> alpha(n, std::vector<double>(numStates, 0.0));
  for (int t = 0; t < n; ++t) {
    const std::vector<double>& prev = t == 0 ? segmentStart : alpha[t - 1];
    for (int s = 0; s < numStates; ++s) {
      double sum = 0.0;
      for (int j = 0; j < numStates; ++j) sum += prev[j] * T(j, s);
      alpha[t][s] = sum * emit[t][s];
    }
    // Scaling each step prevents underflow over long segments; the factors cancel when the pair
    // values are divided by their total.
    normalise(alpha[t]);
  }
  std::vector<std::vector<double>> beta(n, std::vector<double>(numStates, 1.0));
  for (int t = n - 2; t >= 0; --t) {
    for (int i = 0; i < numStates; ++i) {
      double sum = 0.0;
      for (int j = 0; j < numStates; ++j) sum += T(i, j) * emit[t + 1][j] * beta[t + 1][j];
      beta[t][i] = sum;
    }
    normalise(beta[t]);
  }

  cv::Mat pair(numStates, numStates, CV_64F);
  // Step 0 pairs with `segmentStart`, so the transition into the first buffered step counts as
  // well.
  for (int t = 0; t < n; ++t) {
    const std::vector<double>& prev = t == 0 ? segmentStart : alpha[t - 1];
    double total = 0.0;
    for (int i = 0; i < numStates; ++i)
      for (int j = 0; j < numStates; ++j) {
        const double value = prev[i] * T(i, j) * emit[t][j] * beta[t][j];
        pair.at<double>(i, j) = value;
        total += value;
      }
    // A step that no admitted path explains is skipped; dividing by its total would put NaN into
    // `counts` for the rest of the sequence.
    if (!(total > 0.0) || !std::isfinite(total)) continue;
    // Each step used adds one transition in all, spread over the state pairs.
    counts += pair / total;
  }

  refitTransitions();
}

// A designed 0.02 under a weight of 50 is 1 pseudo-count; if 4 of 10 expected departures take that
// transition, it becomes (1 + 4) / (50 + 10), about 0.083.
void LearningModel::refitTransitions() {
  transitionMatrix = priorCounts + counts;
  normaliseRows(transitionMatrix);
}

cv::Mat LearningModel::belief() const {
  cv::Mat values(numStates, 1, CV_64F);
  for (int s = 0; s < numStates; ++s) values.at<double>(s) = forward[s];
  return values;
}

// Correct pairs come first, then wrong ones, so the wrong pair of slot j is at j +
// `numObservations`.
std::vector<std::pair<double, double>> LearningModel::densityParameters() const {
  std::vector<std::pair<double, double>> parameters;
  for (const SlotDensity& d : correctDensities) parameters.push_back(d.betaParameters());
  for (const SlotDensity& d : wrongDensities) parameters.push_back(d.betaParameters());
  return parameters;
}

void LearningModel::logStates() const {
  for (int s = 0; s < numStates; ++s) {
    space.writePattern(*commentary, s);
    *commentary << " -> ";
    if (std::isnan(stateLikelihood[s]))
      *commentary << -1;
    else
      *commentary << stateLikelihood[s];
    *commentary << std::endl;
  }
}

void LearningModel::trackersMoved(const std::vector<bool>& moved) {
  // Tracker 0 is the highest bit, matching the pattern's layout.
  int bits = 0;
  for (int k = 0; k < numTrackers && k < int(moved.size()); ++k)
    if (moved[k]) bits |= 1 << (numTrackers - 1 - k);
  if (bits == 0) return;
  // A moved tracker shares the fate of the region it was moved onto: each
  // state's probability goes to the state with the moved trackers correct.
  std::vector<double> moved_forward(numStates, 0.0);
  // A state's index is `numStates` - 1 minus its pattern. With three trackers and tracker 0 moved,
  // `bits` is 4: pattern 1 becomes 5 and pattern 5 stays, so both add to the same entry and the
  // total is preserved.
  for (int s = 0; s < numStates; ++s) moved_forward[numStates - 1 - (pattern(s) | bits)] += forward[s];
  forward = moved_forward;
  for (int k = 0; k < numTrackers; ++k) trackersCorrect[k] = isCorrect(numStates - 1 - (pattern(best) | bits), k);
}
