#include <algorithm>
#include <cmath>
#include <iostream>

#include "hmm/anchor_window.h"
#include "hmm/beta_moments.h"
#include "hmm/hmm.h"

namespace {
// Windows this short carry too little evidence to re-estimate from.
constexpr int minWindowSteps = 9;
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

  if (last - start > minWindowSteps) {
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

  // Every likelihood the passes below use, under the parameters of this round;
  // the normalisers depend on the state only, as long as no value is missing.
  std::vector<double> fullNormaliser(numStates);
  for (int s = 0; s < numStates; ++s) fullNormaliser[s] = normaliser(s, numObservations, betaParams);
  std::vector<double> likelihood(size_t(steps) * numStates);
  auto obsLikelihood = [&](int t, int s) -> double& { return likelihood[size_t(t - start) * numStates + s]; };
  for (int t = start; t <= last; ++t) {
    const std::vector<double>& observations = observationHistory[t];
    const int slots = std::min(numObservations, int(observations.size()));
    for (int s = 0; s < numStates; ++s) {
      const double norm = slots == numObservations ? fullNormaliser[s] : normaliser(s, slots, betaParams);
      obsLikelihood(t, s) = densityProduct(s, observations, slots, betaParams) / norm;
    }
  }
  auto transition = [&](int i, int j) { return transitionMatrix.at<double>(i, j); };

  // Forward values, restarting from the all-correct state after every anchor.
  int anchor = firstAnchor;
  bool afterAnchor = false;
  for (int t = start; t < last; ++t) {
    cv::Mat& alpha = alphaHistory[t];
    if (t == anchorFrames[anchor]) {
      afterAnchor = true;
      if (anchor < lastAnchor) ++anchor;
    } else if (afterAnchor) {
      alpha.setTo(0.0);
      alpha.at<double>(0) = obsLikelihood(t, 0);
      afterAnchor = false;
    } else {
      const cv::Mat& before = alphaHistory[t - 1];
      const cv::Mat& allowed = allowedHistory[t];
      for (int s = 0; s < numStates; ++s) {
        double sum = 0.0;
        for (int j = 0; j < numStates; ++j) sum += before.at<double>(j) * transition(j, s);
        alpha.at<double>(s) = sum * obsLikelihood(t, s) * allowed.at<double>(s);
      }
    }
  }

  // Backward values; an anchor keeps its detection vector.
  anchor = lastAnchor;
  for (int t = last - 1; t > start; --t) {
    while (anchor > firstAnchor && anchorFrames[anchor] > t) --anchor;
    if (anchorFrames[anchor] == t) continue;
    cv::Mat& backward = detectionHistory[t];
    const cv::Mat& after = detectionHistory[t + 1];
    for (int i = 0; i < numStates; ++i) {
      double sum = 0.0;
      for (int j = 0; j < numStates; ++j) sum += transition(i, j) * obsLikelihood(t + 1, j) * after.at<double>(j);
      backward.at<double>(i) = sum;
    }
  }

  // State posteriors of steps start + 1 ... last.
  std::vector<std::vector<double>> gamma(steps - 1, std::vector<double>(numStates));
  for (int t = start + 1; t <= last; ++t) {
    std::vector<double>& g = gamma[t - start - 1];
    double total = 0.0;
    for (int s = 0; s < numStates; ++s) {
      g[s] = alphaHistory[t].at<double>(s) * detectionHistory[t].at<double>(s);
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
    const cv::Mat& before = alphaHistory[t - 1];
    const cv::Mat& backward = detectionHistory[t];
    double total = 0.0;
    for (int i = 0; i < numStates; ++i)
      for (int j = 0; j < numStates; ++j) {
        const double value = before.at<double>(i) * transition(i, j) * obsLikelihood(t, j) * backward.at<double>(j);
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
      if (std::isfinite(ratio) && ratio > 0.0) transitionMatrix.at<double>(i, j) = ratio;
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
