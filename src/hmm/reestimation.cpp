#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

#include "hmm/anchor_window.h"
#include "hmm/beta_moments.h"
#include "hmm/hmm.h"

namespace {

// Windows this short carry too little evidence to re-estimate from.
constexpr int minWindowSteps = 9;

// The logarithm of a beta density, finite where the density is too small for
// a double; minus infinity for a zero density, and 0 log 0 = 0 as in 0^0 = 1.
double logBetaDensity(double x, const std::pair<double, double>& ab, double logBeta) {
  auto power = [](double c, double y) { return c == 0.0 ? 0.0 : c * std::log(y); };
  return power(ab.first - 1.0, x) + power(ab.second - 1.0, 1.0 - x) - logBeta;
}

// Scales a step's values to sum one; values that are all zero stay so.
void scaleToOne(cv::Mat& values) {
  double sum = 0.0;
  for (int s = 0; s < values.rows; ++s) sum += values.at<double>(s);
  if (sum > 0.0)
    for (int s = 0; s < values.rows; ++s) values.at<double>(s) /= sum;
}

}  // namespace

double HMMclass::computeHMMLikelihood(int anchorIndex, int from, int to,
                                      std::vector<std::pair<double, double>>& params) {
  if (anchorIndex < 0 || anchorIndex >= int(anchorFrames.size())) return 1.0;
  const int t = anchorFrames[anchorIndex];
  if (t < from || t >= to || !alphaHistory.holds(t) || !observationHistory.holds(t)) return 1.0;
  // The anchor's density under the state that the detector fixed there.
  const cv::Mat& alpha = alphaHistory[t];
  for (int s = 0; s < alpha.rows; ++s)
    if (alpha.at<double>(s) > 0.0) return fObs(s, observationHistory[t], params);
  return 1.0;
}

void HMMclass::reestimateHMMParams() {
  const int firstAnchor = reestimationWindowStart(anchorFrames, learningWindow);
  if (firstAnchor < 0) return;
  const int start = anchorFrames[firstAnchor];
  const int last = anchorFrames.back();
  if (!alphaHistory.holds(start) || !alphaHistory.holds(last)) return;

  // A detection that agrees with no tracker ends its window in the nearly
  // absorbing all-wrong state; in a short window that one frame outweighs the
  // transitions of all the frames before it.
  const bool allWrongAnchor = allowedHistory[last].at<double>(numStates - 1) == 1.0;
  if (last - start > minWindowSteps && !(skipAllWrongAnchors && allWrongAnchor)) {
    for (int round = 0; round < baumWelchIterations; ++round)
      if (!reestimationRound(firstAnchor, start, last)) break;
  }
  for (int i = 0; i < int(betaParams.size()); ++i)
    *commentary << "new beta " << i << " : " << betaParams[i].first << ", " << betaParams[i].second << std::endl;
}

bool HMMclass::reestimationRound(int firstAnchor, int start, int last) {
  const int lastAnchor = int(anchorFrames.size()) - 1;
  const int steps = last - start + 1;
  const double oldLikelihood = computeHMMLikelihood(firstAnchor, start, last, betaParams);

  // Every posterior below is a ratio within one step, so each step's forward
  // values, backward values and likelihoods may carry a factor of their own:
  // scaled to sum one, or relative to the step's likeliest state, they stay
  // within the range of doubles over any window, where the products that they
  // stand for would underflow.
  std::vector<double> likelihood(size_t(steps) * numStates);
  auto obsLikelihood = [&](int t, int s) -> double& { return likelihood[size_t(t - start) * numStates + s]; };
  const int pairCount = 2 * numObservations;
  std::vector<double> logBeta(pairCount);
  for (int i = 0; i < pairCount; ++i)
    logBeta[i] = logBetaFunction(betaParams[i].first, betaParams[i].second);
  // Per slot, the log density under the correct and under the wrong pair.
  std::vector<double> slotLog(pairCount), logs(numStates);
  for (int t = start; t <= last; ++t) {
    const std::vector<double>& observations = observationHistory[t];
    const int slots = std::min(numObservations, int(observations.size()));
    for (int j = 0; j < slots; ++j)
      for (int wrong = 0; wrong < 2; ++wrong) {
        const int pair = j + wrong * numObservations;
        slotLog[pair] = logBetaDensity(evaluatedValue(observations[j], !wrong), betaParams[pair], logBeta[pair]);
      }
    double best = -std::numeric_limits<double>::infinity();
    for (int s = 0; s < numStates; ++s) {
      logs[s] = 0.0;
      for (int j = 0; j < slots; ++j) logs[s] += slotLog[isCorrect(s, j / obsPerTracker) ? j : j + numObservations];
      best = std::max(best, logs[s]);
    }
    for (int s = 0; s < numStates; ++s) obsLikelihood(t, s) = std::isinf(best) ? 0.0 : std::exp(logs[s] - best);
  }
  auto transition = [&](int i, int j) { return transitionMatrix.at<double>(i, j); };

  std::vector<char> anchored(steps, 0);
  for (int a = firstAnchor; a <= lastAnchor; ++a) anchored[anchorFrames[a] - start] = 1;
  auto isAnchor = [&](int t) { return anchored[t - start] != 0; };
  // An anchor's state is known: its forward and backward values are the
  // indicator of the anchored state, its stored detection vector scaled to one.
  auto forward = [&](int t) -> const cv::Mat& { return isAnchor(t) ? allowedHistory[t] : alphaHistory[t]; };
  auto backward = [&](int t) -> const cv::Mat& { return isAnchor(t) ? allowedHistory[t] : detectionHistory[t]; };

  // Forward values, restarting from the all-correct state after every anchor.
  for (int t = start + 1; t < last; ++t) {
    if (isAnchor(t)) continue;
    cv::Mat& alpha = alphaHistory[t];
    if (isAnchor(t - 1)) {
      alpha.setTo(0.0);
      alpha.at<double>(0) = obsLikelihood(t, 0);
    } else {
      const cv::Mat& before = alphaHistory[t - 1];
      const cv::Mat& allowed = allowedHistory[t];
      for (int s = 0; s < numStates; ++s) {
        double sum = 0.0;
        for (int j = 0; j < numStates; ++j) sum += before.at<double>(j) * transition(j, s);
        alpha.at<double>(s) = sum * obsLikelihood(t, s) * allowed.at<double>(s);
      }
    }
    scaleToOne(alpha);
  }

  // Backward values.
  for (int t = last - 1; t > start; --t) {
    if (isAnchor(t)) continue;
    cv::Mat& values = detectionHistory[t];
    const cv::Mat& after = backward(t + 1);
    for (int i = 0; i < numStates; ++i) {
      double sum = 0.0;
      for (int j = 0; j < numStates; ++j) sum += transition(i, j) * obsLikelihood(t + 1, j) * after.at<double>(j);
      values.at<double>(i) = sum;
    }
    scaleToOne(values);
  }

  // State posteriors of steps start + 1 ... last.
  std::vector<std::vector<double>> gamma(steps - 1, std::vector<double>(numStates));
  for (int t = start + 1; t <= last; ++t) {
    std::vector<double>& g = gamma[t - start - 1];
    double total = 0.0;
    for (int s = 0; s < numStates; ++s) {
      g[s] = forward(t).at<double>(s) * backward(t).at<double>(s);
      total += g[s];
    }
    for (double& value : g) value /= total;
  }

  // Weighted moments of every slot, once for correct and once for wrong trackers.
  const int slots = 2 * numObservations;
  std::vector<double> mean(slots, 0.0), variance(slots, 0.0), weight(slots, 0.0);
  auto accumulate = [&](auto add) {
    for (int j = 0; j < numObservations; ++j) {
      const int tracker = j / obsPerTracker;
      for (int t = start + 1; t <= last; ++t) {
        const std::vector<double>& observations = observationHistory[t];
        if (j >= int(observations.size())) continue;
        const std::vector<double>& g = gamma[t - start - 1];
        double correct = 0.0, wrong = 0.0;
        for (int s = 0; s < numStates; ++s) (isCorrect(s, tracker) ? correct : wrong) += g[s];
        add(j, observations[j], correct);
        add(j + numObservations, observations[j], wrong);
      }
    }
  };
  accumulate([&](int slot, double x, double p) {
    mean[slot] += x * p;
    weight[slot] += p;
  });
  for (int i = 0; i < slots; ++i) mean[i] /= weight[i];
  accumulate([&](int slot, double x, double p) { variance[slot] += (x - mean[slot]) * (x - mean[slot]) * p; });
  for (int i = 0; i < slots; ++i) variance[i] /= weight[i];

  // Pair posteriors of steps start + 2 ... last, summed.
  cv::Mat pairSum = cv::Mat::zeros(numStates, numStates, CV_64F);
  cv::Mat pair(numStates, numStates, CV_64F);
  for (int t = start + 2; t <= last; ++t) {
    const cv::Mat& before = forward(t - 1);
    const cv::Mat& after = backward(t);
    double total = 0.0;
    for (int i = 0; i < numStates; ++i)
      for (int j = 0; j < numStates; ++j) {
        const double value = before.at<double>(i) * transition(i, j) * obsLikelihood(t, j) * after.at<double>(j);
        pair.at<double>(i, j) = value;
        total += value;
      }
    const double norm = total == 0.0 ? 1.0 : 1.0 / total;
    for (int i = 0; i < numStates; ++i)
      for (int j = 0; j < numStates; ++j) pairSum.at<double>(i, j) += pair.at<double>(i, j) * norm;
  }

  std::vector<std::pair<double, double>> newParams = betaParams;
  for (int i = 0; i < slots; ++i)
    if (auto ab = betaFromMoments(mean[i], variance[i], i < numObservations)) newParams[i] = *ab;

  // Expected transitions over expected visits; unusable ratios keep the old entry.
  for (int i = 0; i < numStates; ++i) {
    double visits = 0.0;
    for (int t = start + 1; t <= last - 1; ++t) visits += gamma[t - start - 1][i];
    for (int j = 0; j < numStates; ++j) {
      const double ratio = pairSum.at<double>(i, j) / visits;
      if (std::isfinite(ratio) && ratio > 0.0) transitionMatrix.at<double>(i, j) = std::max(ratio, minTransition);
    }
  }
  normaliseTransitionRows();

  const double newLikelihood = computeHMMLikelihood(firstAnchor, start, last, newParams);
  *commentary << "Likelihood : " << newLikelihood << " > " << oldLikelihood << "  ??" << std::endl;
  if (newLikelihood > oldLikelihood) {
    *commentary << "  -- updating beta distr. parameters." << std::endl;
    betaParams = newParams;
  }
  return newLikelihood != oldLikelihood;
}
