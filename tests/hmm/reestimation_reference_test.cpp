// The re-estimation against a reference that runs the same passes without any
// scaling: in double it is the computation that underflows over long windows,
// in long double its range holds the windows used here.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "hmm/anchor_window.h"
#include "hmm/beta_moments.h"
#include "hmm/hmm.h"
#include "log_capture.h"
#include "scripted_run.h"

namespace {

using Pairs = std::vector<std::pair<double, double>>;

// Starts from a copy of the model's transitions and beta pairs, then refines both in run(). The
// anchors and the recorded histories are read through a reference, so the model must outlive this
// object and must not take another step before run().
template <typename Real>
class UnscaledReestimation {
 public:
  // Reads what `model` holds after a detection step that re-estimated nothing.
  explicit UnscaledReestimation(HMMclass& model) : params(model.betaParams), model(model) {
    const int n = model.numStates;
    transitions.assign(n, std::vector<Real>(n));
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) transitions[i][j] = model.transitionMatrix.at<double>(i, j);
  }

  void run(int rounds) {
    // The result is an index into anchorFrames, not a step number. It is negative when no window
    // can be formed, and then the copied values stay as they are.
    const int firstAnchor = reestimationWindowStart(model.anchorFrames, model.learningWindow);
    if (firstAnchor < 0) return;
    start = model.anchorFrames[firstAnchor];
    last = model.anchorFrames.back();
    // Windows of nine steps or fewer are left alone, so the shortest one that is re-estimated
    // spans ten.
    if (last - start <= 9) return;
    // A round that leaves the likelihood exactly equal ends the loop early.
    for (int round = 0; round < rounds; ++round)
      if (!this->round(firstAnchor)) break;
  }

  std::vector<std::vector<Real>> transitions;
  Pairs params;
  // The smallest sum of a step's forward values that should be positive.
  Real smallestForward = std::numeric_limits<Real>::max();

 private:
  int states() const { return model.numStates; }
  bool correct(int state, int tracker) const {
    // State 0 is all correct, so the pattern is the state counted down from the highest. With 3
    // trackers, state 1 gives 7 - 1 = 6 = 0b110: trackers 0 and 1 are correct, tracker 2 is wrong.
    return ((states() - 1 - state) >> (model.numTrackers - 1 - tracker)) & 1;
  }
  bool isAnchor(int t) const {
    for (int a : model.anchorFrames)
      if (a == t) return true;
    return false;
  }
  Real at(const cv::Mat& m, int s) const { return Real(m.at<double>(s)); }

  // The beta densities of every slot, evaluated in Real.
  Real likelihood(int t, int state) const {
    const std::vector<double>& x = model.observationHistory[t];
    Real product = 1;
    for (int j = 0; j < model.numObservations; ++j) {
      // The pairs for correct trackers fill the first half of params, those for wrong trackers the
      // second. With 9 observations of 3 per tracker, slot 4 belongs to tracker 1 and uses pair 4
      // or pair 13.
      const bool right = correct(state, j / model.obsPerTracker);
      const auto [a, b] = right ? params[j] : params[model.numObservations + j];
      Real v = x[j];
      // A value of 1 would make 1 - v zero and with it the whole product whenever b is above 1. At
      // the low end only wrong trackers are nudged, so a 0 still rules out a correct tracker whose
      // a is above 1.
      if (v > Real(0.99999))
        v -= Real(1e-5);
      else if (v < Real(1e-5) && !right)
        v += Real(1e-5);
      // This is the beta function written with gamma functions. In double, tgamma overflows a
      // little above 171, which limits how large a + b may be here.
      const Real norm = std::tgamma(Real(a)) * std::tgamma(Real(b)) / std::tgamma(Real(a) + Real(b));
      product *= std::pow(v, Real(a) - 1) * std::pow(1 - v, Real(b) - 1) / norm;
    }
    return product;
  }

  // Runs one round with the old parameters throughout and replaces them only at the end. The new
  // transitions are kept in any case, the new beta pairs only if they raise the likelihood.
  // Returns false once the likelihood no longer changes.
  bool round(int firstAnchor) {
    const int n = states();
    const double oldLikelihood = model.computeHMMLikelihood(firstAnchor, start, last, params);
    std::vector<std::vector<Real>> alpha(last - start + 1, std::vector<Real>(n, 0));
    std::vector<std::vector<Real>> beta(last - start + 1, std::vector<Real>(n, 0));
    auto A = [&](int t) -> std::vector<Real>& { return alpha[t - start]; };
    auto B = [&](int t) -> std::vector<Real>& { return beta[t - start]; };
    for (int t = start; t <= last; ++t) {
      if (isAnchor(t)) {
        // An anchor's state is known, so both directions take the recorded distribution and
        // nothing is carried across it.
        for (int s = 0; s < n; ++s) A(t)[s] = B(t)[s] = at(model.alphaHistory[t], s);
      } else if (isAnchor(t - 1)) {
        // The chain restarts all correct after an anchor, so only state 0 gets a value and the
        // others keep their zeros.
        A(t)[0] = likelihood(t, 0);
      } else {
        Real sum = 0;
        for (int s = 0; s < n; ++s) {
          Real v = 0;
          for (int j = 0; j < n; ++j) v += A(t - 1)[j] * transitions[j][s];
          A(t)[s] = v * likelihood(t, s) * at(model.allowedHistory[t], s);
          sum += A(t)[s];
        }
        // Only steps that follow the recursion count here, so the tests can tell whether this run
        // lost its range.
        smallestForward = std::min(smallestForward, sum);
      }
    }
    for (int t = last - 1; t > start; --t) {
      // The anchors already hold their backward values from the loop above; recomputing them would
      // add to those.
      if (isAnchor(t)) continue;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) B(t)[i] += transitions[i][j] * likelihood(t + 1, j) * B(t + 1)[j];
    }

    std::vector<std::vector<Real>> gamma(last - start + 1, std::vector<Real>(n));
    for (int t = start + 1; t <= last; ++t) {
      Real total = 0;
      for (int s = 0; s < n; ++s) total += gamma[t - start][s] = A(t)[s] * B(t)[s];
      // If every product has underflowed, total is 0 and the row becomes NaN. That reaches the
      // ratios below, where the finite check discards it.
      for (Real& g : gamma[t - start]) g /= total;
    }
    const int slots = 2 * model.numObservations;
    std::vector<Real> mean(slots, 0), variance(slots, 0), weight(slots, 0);
    // The variance needs the finished mean, hence two passes. The division at the end of the first
    // turns the sums into means before the second reads them, and the weights are summed only
    // once.
    for (int pass = 0; pass < 2; ++pass) {
      for (int j = 0; j < model.numObservations; ++j)
        for (int t = start + 1; t <= last; ++t) {
          const Real x = model.observationHistory[t][j];
          Real p[2] = {0, 0};
          // Index 0 collects the probability that the slot's tracker is correct, index 1 that it
          // is wrong.
          for (int s = 0; s < n; ++s) p[correct(s, j / model.obsPerTracker) ? 0 : 1] += gamma[t - start][s];
          for (int side = 0; side < 2; ++side) {
            const int slot = j + side * model.numObservations;
            if (pass == 0) {
              mean[slot] += x * p[side];
              weight[slot] += p[side];
            } else {
              variance[slot] += (x - mean[slot]) * (x - mean[slot]) * p[side];
            }
          }
        }
      for (int i = 0; i < slots; ++i) (pass == 0 ? mean : variance)[i] /= weight[i];
    }
    std::vector<std::vector<Real>> pairs(n, std::vector<Real>(n, 0));
    // The first step after the starting anchor is fixed to all correct, so the first transition
    // counted leads from start + 1 to start + 2.
    for (int t = start + 2; t <= last; ++t) {
      std::vector<std::vector<Real>> xi(n, std::vector<Real>(n));
      Real total = 0;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) total += xi[i][j] = A(t - 1)[i] * transitions[i][j] * likelihood(t, j) * B(t)[j];
      // A step whose products are all 0 then adds nothing, instead of turning the sums into NaN.
      const Real norm = total == 0 ? Real(1) : 1 / total;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) pairs[i][j] += xi[i][j] * norm;
    }
    // Starting from the old pairs means that a slot with implausible moments keeps the one it had.
    Pairs newParams = params;
    for (int i = 0; i < slots; ++i)
      if (auto ab = betaFromMoments(double(mean[i]), double(variance[i]), i < model.numObservations))
        newParams[i] = *ab;
    for (int i = 0; i < n; ++i) {
      Real visits = 0;
      // The last step has no successor in the window. Leaving it out matches the source steps
      // summed in pairs, start + 1 to last - 1.
      for (int t = start + 1; t <= last - 1; ++t) visits += gamma[t - start][i];
      for (int j = 0; j < n; ++j) {
        const Real ratio = pairs[i][j] / visits;
        // A state that was never visited gives 0 / 0, and its row keeps the old entries. Since
        // single entries can also be kept, the row is normalised afterwards.
        if (std::isfinite(ratio) && ratio > 0) transitions[i][j] = ratio;
      }
      Real rowSum = 0;
      for (int j = 0; j < n; ++j) rowSum += transitions[i][j];
      for (int j = 0; j < n; ++j) transitions[i][j] /= rowSum;
    }
    const double newLikelihood = model.computeHMMLikelihood(firstAnchor, start, last, newParams);
    if (newLikelihood > oldLikelihood) params = newParams;
    return newLikelihood != oldLikelihood;
  }

  HMMclass& model;
  int start = 0, last = 0;
};

// Two models on the same script; the second leaves out the re-estimation of the
// final detection step, so that the references can run it from what it holds.
struct Twins {
  explicit Twins(const std::vector<int>& gaps, const Pairs& params = {}) : script(gaps) {
    Properties properties;
    for (HMMclass* model : {&scaled, &input}) {
      model->init(3, 3, properties);
      if (!params.empty()) model->betaParams = params;
    }
    int steps = 0;
    for (int gap : gaps) steps += gap;
    for (int step = 1; step <= steps; ++step) {
      const ScriptedStep next = script.next();
      // This has to be set before the final step is processed. All earlier steps re-estimate in
      // both models, so they enter the last one with equal parameters.
      if (step == steps) input.baumWelchIterations = 0;
      scaled.processNextFrame(next.detection, next.v, next.observations);
      input.processNextFrame(next.detection, next.v, next.observations);
    }
  }

  // Declared first, so that output is captured before the models are constructed and until after
  // they are destroyed.
  LogCapture log;
  ScriptedRun script;
  HMMclass scaled, input;
};

// Relative to each value, and for transitions at least `floor`: a probability
// that far below its row's sum of one changes nothing.
template <typename Real>
void expectSameModel(const HMMclass& model, const UnscaledReestimation<Real>& reference, double tolerance,
                     double floor = 0.0) {
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) {
      const double expected = double(reference.transitions[i][j]);
      // With a tolerance of 1e-10, an expected 1e-20 would allow a difference of only 1e-30; a
      // floor of 1e-15 takes over there.
      EXPECT_NEAR(model.transitionMatrix.at<double>(i, j), expected, std::max(floor, tolerance * expected))
          << i << ", " << j;
    }
  for (size_t k = 0; k < model.betaParams.size(); ++k) {
    EXPECT_NEAR(model.betaParams[k].first, reference.params[k].first, tolerance * reference.params[k].first) << k;
    EXPECT_NEAR(model.betaParams[k].second, reference.params[k].second, tolerance * reference.params[k].second) << k;
  }
}

class ShortWindows : public ::testing::TestWithParam<std::vector<int>> {};

TEST_P(ShortWindows, AgreeWithTheUnscaledComputation) {
  Twins twins(GetParam());
  UnscaledReestimation<double> unscaled(twins.input);
  // The number of rounds comes from the scaled twin, because the input twin's was set to 0.
  unscaled.run(twins.scaled.baumWelchIterations);
  ASSERT_GT(unscaled.smallestForward, 1e-250) << "the window underflows";
  // If neither side had re-estimated, they would agree trivially.
  EXPECT_NE(twins.scaled.transitionMatrix.at<double>(0, 0), twins.input.transitionMatrix.at<double>(0, 0));
  expectSameModel(twins.scaled, unscaled, 1e-12);
}

// One window, windows grown over several anchors, and anchors two steps apart.
INSTANTIATE_TEST_SUITE_P(Gaps, ShortWindows,
                         ::testing::Values(std::vector<int>{40}, std::vector<int>{15, 30, 25},
                                           std::vector<int>{20, 2, 1, 30}));

TEST(LongWindow, WhereTheUnscaledValuesUnderflowGivesTheHighPrecisionTransitions) {
  // Sharp densities leave every state unlikely on the filter's middling values:
  // each step multiplies the forward values by about 1e-7.
  Pairs sharp(9, {30.0, 3.0});
  // Pairs 0 to 8 have their mean at 30 / 33, about 0.91, and pairs 9 to 17 at about 0.09.
  sharp.insert(sharp.end(), 9, {3.0, 30.0});
  Twins twins({90}, sharp);
  UnscaledReestimation<double> unscaled(twins.input);
  unscaled.run(twins.scaled.baumWelchIterations);
  // Ninety factors of about 1e-7 come to roughly 1e-630, far below the smallest double.
  ASSERT_EQ(unscaled.smallestForward, 0.0) << "the window does not underflow";
  UnscaledReestimation<long double> precise(twins.input);
  precise.run(twins.scaled.baumWelchIterations);
  // This needs a long double with a wider exponent range than double; where the two are the same
  // type, the assertion fails.
  ASSERT_GT(precise.smallestForward, 0.0L);
  expectSameModel(twins.scaled, precise, 1e-10, 1e-15);
  // Where the values underflow, the unscaled ratios are unusable and the old
  // entries stay, far from what the window says.
  double apart = 0.0;
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j)
      apart = std::max(apart, std::fabs(unscaled.transitions[i][j] - double(precise.transitions[i][j])));
  EXPECT_GT(apart, 0.1);
}

}  // namespace
