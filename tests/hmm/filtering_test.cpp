/*
 * Tests the forward step of the hidden Markov model over which trackers are correct, with inputs
 * small enough to work out by hand. A step multiplies the previous belief by the transitions,
 * excludes states whose correct trackers disagree, weighs the rest by the likelihood of the
 * observations, and rescales values that get too small or too large. A detection step then puts
 * the belief on the flagged state. Most tests read both the stored histories and the log, so the
 * wording and number format of the log are part of what they fix.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "hmm/hmm.h"
#include "log_capture.h"

namespace {

// Expected log lines go through the same OpenCV formatter as the model's own, so they can be
// compared as exact strings.
std::string text(const cv::Mat& m) {
  std::ostringstream out;
  out << m;
  return out.str();
}

// The copy is needed because callers pass temporary vectors whose storage is gone after the call.
cv::Mat column(const std::vector<double>& values) { return cv::Mat(values, true); }

// Each row divided by its sum, added up from the left.
cv::Mat rowsNormalised(cv::Mat m) {
  for (int i = 0; i < m.rows; ++i) {
    double sum = 0.0;
    // The order of addition affects the rounding, and the caller compares the result with the
    // model's matrix at a tolerance of zero.
    for (int j = 0; j < m.cols; ++j) sum += m.at<double>(i, j);
    for (int j = 0; j < m.cols; ++j) m.at<double>(i, j) /= sum;
  }
  return m;
}

// Under the initial pairs (2, 1) and (1, 2) both densities are 1 at 0.5, so
// every state's likelihood is 1 and the forward values show the transitions.
const std::vector<double> neutral(9, 0.5);
// One mask per tracker, with the lowest bit for the first tracker: 1, 2, 4 means that each agrees
// only with itself. State patterns run the other way, with the first tracker in the highest bit.
const std::vector<int> allAgree{7, 7, 7};
const std::vector<int> noneAgree{1, 2, 4};

class ThreeTrackerModel : public ::testing::Test {
 protected:
  void SetUp() override {
    Properties properties;
    hmm.init(3, 3, properties);
    log.take();
  }
  LogCapture log;
  HMMclass hmm;
};

// The rows are the matrix before normalisation, one after another, with 2^trackers values in each.
struct InitialMatrixCase {
  int trackers;
  std::vector<double> rawRows;
};

class InitialTransitions : public ::testing::TestWithParam<InitialMatrixCase> {};

TEST_P(InitialTransitions, InitLogsTheRawThenTheRowNormalisedMatrix) {
  const InitialMatrixCase& c = GetParam();
  const int states = 1 << c.trackers;
  const cv::Mat raw = cv::Mat(c.rawRows, true).reshape(1, states);
  // A cv::Mat argument shares its data, so without the clone the raw matrix would be normalised
  // too and the expected log would be wrong.
  const cv::Mat normalised = rowsNormalised(raw.clone());
  LogCapture log;
  HMMclass hmm;
  Properties properties;
  hmm.init(c.trackers, 3, properties);
  EXPECT_EQ(log.take(), text(raw) + "\n" + text(normalised) + "\n");
  EXPECT_EQ(cv::norm(hmm.transitionMatrix, normalised, cv::NORM_INF), 0.0);
}

// With three trackers the first row adds up to 0.98 + 6 * 0.05 + 0.001 = 1.281, so staying all
// correct becomes about 0.765. With one tracker the sum is 0.981. Later tests build on both sums.
INSTANTIATE_TEST_SUITE_P(
    TrackerCounts, InitialTransitions,
    ::testing::Values(InitialMatrixCase{1, {0.98, 0.001, 0.001, 0.98}},
                      InitialMatrixCase{3, {0.98, 0.05,  0.05,  0.05,  0.05,  0.05,  0.05,  0.001,  //
                                            0,    0.98,  0.05,  0.05,  0.05,  0.05,  0.05,  0.001,  //
                                            0,    0.05,  0.98,  0.05,  0.05,  0.05,  0.05,  0.001,  //
                                            0,    0.05,  0.05,  0.98,  0.05,  0.05,  0.05,  0.001,  //
                                            0,    0.05,  0.05,  0.05,  0.98,  0.05,  0.05,  0.001,  //
                                            0,    0.05,  0.05,  0.05,  0.05,  0.98,  0.05,  0.001,  //
                                            0,    0.05,  0.05,  0.05,  0.05,  0.05,  0.98,  0.001,  //
                                            1e-10, 1e-10, 1e-10, 1e-10, 1e-10, 1e-10, 1e-10, 0.98}}));

TEST_F(ThreeTrackerModel, InitStartsAllCorrectWithPriorDensities) {
  ASSERT_EQ(hmm.betaParams.size(), 18u);
  for (int i = 0; i < 18; ++i) {
    // The first nine pairs serve correct trackers, with density 2x, and the other nine wrong ones,
    // with density 2(1 - x).
    const std::pair<double, double> expected = i < 9 ? std::make_pair(2.0, 1.0) : std::make_pair(1.0, 2.0);
    EXPECT_EQ(hmm.betaParams[i], expected) << i;
  }
  EXPECT_EQ(hmm.numStates, 8);
  EXPECT_EQ(hmm.numObservations, 9);
  // currentState is a bit pattern while the histories are indexed by state, and the two run in
  // opposite directions: pattern = 7 - index, so index 0 is pattern 111.
  EXPECT_EQ(hmm.currentState, 7);
  EXPECT_EQ(hmm.trackersCorrect, std::vector<bool>(3, true));
  EXPECT_EQ(hmm.anchorFrames, std::vector<int>{0});
  EXPECT_EQ(hmm.frameCount, 0);
  ASSERT_EQ(hmm.alphaHistory.size(), 1);
  EXPECT_EQ(text(hmm.alphaHistory[0]), text(column({1, 0, 0, 0, 0, 0, 0, 0})));
}

TEST_F(ThreeTrackerModel, FirstStepStartsFromAllCorrectStateAndLogsEveryLine) {
  hmm.processNextFrame(false, allAgree, neutral);

  // From certainty in state 0 and likelihoods of 1, alpha is the first row of transitions.
  const double rowSum = 0.98 + 6 * 0.05 + 0.001;
  const cv::Mat alpha = hmm.transitionMatrix.row(0).t();
  EXPECT_LT(cv::norm(alpha, column({0.98, 0.05, 0.05, 0.05, 0.05, 0.05, 0.05, 0.001}) / rowSum, cv::NORM_INF), 1e-15);
  const std::string expected = "Observables : 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, \n"
                               "current Alpha " + text(column({1, 0, 0, 0, 0, 0, 0, 0})) + "\n"
                               "111 -> 1\n110 -> 1\n101 -> 1\n100 -> 1\n011 -> 1\n010 -> 1\n001 -> 1\n000 -> 1\n"
                               "new Alpha " + text(alpha) + "\n";
  EXPECT_EQ(log.take(), expected);
  EXPECT_EQ(cv::norm(hmm.alphaHistory[1], alpha, cv::NORM_INF), 0.0);
  EXPECT_EQ(hmm.currentState, 7);
  EXPECT_EQ(hmm.trackersCorrect, std::vector<bool>(3, true));
  // A tracker's marginal adds up the four states in which it is correct. For the first these are
  // 111, 110, 101 and 100, which gives 1.13 / 1.281, about 0.882.
  for (double p : hmm.marginalProb) EXPECT_NEAR(p, (0.98 + 3 * 0.05) / rowSum, 1e-12);
  // The first step's observations also stand in for the start of the sequence.
  EXPECT_EQ(hmm.observationHistory[0], neutral);
  EXPECT_EQ(hmm.frameCount, 1);
}

struct MaskCase {
  std::vector<int> masks;
  std::vector<double> allowed;  // by state, all-correct first
};

class AgreementMasks : public ThreeTrackerModel, public ::testing::WithParamInterface<MaskCase> {};

// States with at most one correct tracker have no pair that could disagree, so they stay allowed
// in every case. The masks 3, 3, 4 let the first two trackers agree, which adds 110 at index 1 but
// not 111.
TEST_P(AgreementMasks, ExcludeStatesWithCorrectTrackersThatDisagree) {
  const MaskCase& c = GetParam();
  hmm.processNextFrame(false, c.masks, neutral);
  const std::string written = log.take();
  const char* patterns[8] = {"111", "110", "101", "100", "011", "010", "001", "000"};
  for (int s = 0; s < 8; ++s) {
    // The leading newline ties the pattern to the start of a log line. The log shows -1 for an
    // excluded state, where the stored likelihood is NaN.
    const std::string line = std::string("\n") + patterns[s] + (c.allowed[s] ? " -> 1\n" : " -> -1\n");
    EXPECT_NE(written.find(line), std::string::npos) << line;
    EXPECT_EQ(hmm.allowedHistory[1].at<double>(s), c.allowed[s]) << s;
    if (!c.allowed[s]) {
      EXPECT_EQ(hmm.alphaHistory[1].at<double>(s), 0.0) << s;
      EXPECT_TRUE(std::isnan(hmm.stateLikelihood[s])) << s;
      EXPECT_EQ(hmm.statePosterior[s], 0.0) << s;
    } else {
      EXPECT_EQ(hmm.stateLikelihood[s], 1.0) << s;
    }
  }
  // The posterior is normalised over the allowed states, unlike the forward values.
  EXPECT_NEAR(std::accumulate(hmm.statePosterior.begin(), hmm.statePosterior.end(), 0.0), 1.0, 1e-15);
}

INSTANTIATE_TEST_SUITE_P(Masks, AgreementMasks,
                         ::testing::Values(MaskCase{{7, 7, 7}, {1, 1, 1, 1, 1, 1, 1, 1}},
                                           MaskCase{{1, 2, 4}, {0, 0, 0, 1, 0, 1, 1, 1}},
                                           MaskCase{{3, 3, 4}, {0, 1, 0, 1, 0, 1, 1, 1}},
                                           MaskCase{{5, 2, 5}, {0, 0, 1, 1, 0, 1, 1, 1}},
                                           // A missing mask agrees with nobody.
                                           MaskCase{{}, {0, 0, 0, 1, 0, 1, 1, 1}}));

TEST_F(ThreeTrackerModel, TieBetweenEqualAlphasGoesToTheStateWithFewerCorrectTrackers) {
  // Only the single-tracker states and the all-wrong one remain; the three
  // single-tracker states share the transition 0.05 from the all-correct state.
  hmm.processNextFrame(false, noneAgree, neutral);
  // Indices 3, 5 and 6 tie at 0.05 / 1.281 and the last one wins, which is pattern 001.
  EXPECT_EQ(hmm.currentState, 1);  // 001: only the colour tracker
  EXPECT_EQ(hmm.trackersCorrect, std::vector<bool>({false, false, true}));
  // Each tracker is correct in just one of the remaining states, so the marginal is 0.05 / 0.151,
  // about 0.331.
  for (double p : hmm.marginalProb) EXPECT_NEAR(p, 0.05 / (3 * 0.05 + 0.001), 1e-12);
}

// The flags start with the first tracker: 1, 0, 1 is pattern 5 and therefore index 2. Missing
// flags count as all wrong.
struct AnchorCase {
  std::vector<int> flags;
  int state;
  int pattern;
};

class DetectionAnchors : public ThreeTrackerModel, public ::testing::WithParamInterface<AnchorCase> {};

TEST_P(DetectionAnchors, DetectionStepAnchorsTheFlaggedState) {
  const AnchorCase& c = GetParam();
  // This step leaves only the third tracker marked correct, so the later check that all three are
  // correct shows that the detection step reset them.
  hmm.processNextFrame(false, noneAgree, neutral);
  hmm.processNextFrame(true, c.flags, neutral);
  const std::string written = log.take();

  std::vector<double> expected(8, 0.0);
  expected[c.state] = 1.0;
  std::string flagsText = "Tracker Correct : ";
  for (int flag : c.flags) flagsText += std::to_string(flag) + ", ";
  EXPECT_NE(written.find("new Alpha"), std::string::npos);
  // The forward step is logged in full, down to its last state 000, before the flags and the
  // anchored belief. Neutral observations give the flagged state a likelihood of 1, so the
  // anchored vector is exact.
  EXPECT_NE(written.find("000 -> 1\n" + flagsText + "\ndet Alpha " + text(column(expected)) + "\n"),
            std::string::npos);
  EXPECT_EQ(hmm.currentState, c.pattern);
  EXPECT_EQ(text(hmm.alphaHistory[2]), text(column(expected)));
  EXPECT_EQ(text(hmm.allowedHistory[2]), text(column(expected)));
  EXPECT_EQ(text(hmm.detectionHistory[2]), text(column(expected)));
  // Step 0 counts as an anchor from init on, and the detection adds its own step number.
  EXPECT_EQ(hmm.anchorFrames, std::vector<int>({0, 2}));
  EXPECT_EQ(hmm.trackersCorrect, std::vector<bool>(3, true));

  // The chain restarts from the all-correct state after an anchor.
  hmm.processNextFrame(false, allAgree, neutral);
  EXPECT_NE(log.take().find("current Alpha " + text(column({1, 0, 0, 0, 0, 0, 0, 0})) + "\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Flags, DetectionAnchors,
                         ::testing::Values(AnchorCase{{1, 0, 1}, 2, 5}, AnchorCase{{0, 0, 0}, 7, 0},
                                           AnchorCase{{1, 1, 1}, 0, 7}, AnchorCase{{0, 1, 0}, 5, 2},
                                           AnchorCase{{}, 7, 0}));

TEST_F(ThreeTrackerModel, DetectionWithZeroLikelihoodReportsTheAllCorrectState) {
  std::vector<double> observations = neutral;
  observations[0] = 0.0;  // impossible for a correct flock under the prior
  hmm.processNextFrame(true, {1, 0, 0}, observations);
  // The flags select state 100 at index 3, but a correct first tracker has density 2 * 0 there.
  // The belief becomes all zero while the allowed state stays recorded, and the reported pattern
  // falls back to that of index 0.
  EXPECT_EQ(cv::countNonZero(hmm.alphaHistory[1]), 0);
  EXPECT_EQ(hmm.allowedHistory[1].at<double>(3), 1.0);
  EXPECT_EQ(hmm.currentState, 7);
}

TEST_F(ThreeTrackerModel, DetectionStepMarginalsComeFromTheForwardStepUnderTheFlags) {
  // Read as agreement masks, flags 1, 1, 1 have no pair agreeing.
  hmm.processNextFrame(true, {1, 1, 1}, neutral);
  EXPECT_NE(log.take().find("111 -> -1\n"), std::string::npos);
  for (double p : hmm.marginalProb) EXPECT_NEAR(p, 0.05 / (3 * 0.05 + 0.001), 1e-12);
}

struct DensityCase {
  double x;
  int state;  // 0: the tracker is correct, 1: wrong
  double expected;
};

class ObservationShifts : public ::testing::TestWithParam<DensityCase> {};

TEST_P(ObservationShifts, ValuesAtTheBoundsAreShiftedOffThePoles) {
  const DensityCase& c = GetParam();
  LogCapture log;
  HMMclass hmm;
  Properties properties;
  hmm.init(1, 1, properties);
  std::vector<double> observations{c.x};
  // An empty parameter list selects the model's own pairs.
  EXPECT_DOUBLE_EQ(hmm.fObs(c.state, observations, {}), c.expected);
}

// An observation of 1.0 is read as 0.99999 for both densities. An observation of 0.0 becomes 1e-5
// for a wrong tracker, but under a correct one the density is still exactly 0. Values in between
// are used as they are, so 0.25 gives a wrong tracker 2 * 0.75 = 1.5.
INSTANTIATE_TEST_SUITE_P(Bounds, ObservationShifts,
                         ::testing::Values(DensityCase{1.0, 0, 2 * 0.99999}, DensityCase{1.0, 1, 2 * (1 - 0.99999)},
                                           DensityCase{0.0, 0, 0.0}, DensityCase{0.0, 1, 2 * (1 - 1e-5)},
                                           DensityCase{0.99999, 0, 2 * 0.99999}, DensityCase{0.5, 0, 1.0},
                                           DensityCase{0.5, 1, 1.0}, DensityCase{0.25, 1, 1.5}));

TEST_F(ThreeTrackerModel, ExplicitParametersReplaceTheModelsOwn) {
  std::vector<double> observations(9, 0.5);
  // All 18 pairs are equal, so the state does not matter: each observation contributes 3 * 0.25 =
  // 0.75.
  std::vector<std::pair<double, double>> params(18, {3.0, 1.0});  // density 3 x^2
  EXPECT_DOUBLE_EQ(hmm.fObs(0, observations, params), std::pow(0.75, 9));
  EXPECT_DOUBLE_EQ(hmm.fObs(0, observations, {}), 1.0);
}

TEST_F(ThreeTrackerModel, TrackerWithValuesNearOneFavoursItsCorrectStates) {
  std::vector<double> observations = neutral;
  // The first three observations belong to the first tracker. Each gives about 2 if it is correct
  // and 2e-5 if it is wrong, so the products are about 8 and 8e-15.
  observations[0] = observations[1] = observations[2] = 1.0;
  EXPECT_NEAR(hmm.fObs(0, observations, {}), 8.0, 1e-3);  // 111
  EXPECT_NEAR(hmm.fObs(4, observations, {}), 0.0, 1e-12);  // 011
}

TEST(Rescaling, TinyForwardValuesAreScaledToAMaximumOfOne) {
  LogCapture log;
  HMMclass hmm;
  Properties properties;
  hmm.init(1, 1, properties);
  // The pairs are replaced after init, which sets its own. Both states share one density, about
  // 5e-244 at 0.99999, so the likelihood cancels out and only the transitions 0.98 and 0.001
  // decide the scaled values.
  hmm.betaParams.assign(2, {1.0, 50.0});
  log.take();
  hmm.processNextFrame(false, {1}, {0.99999});
  const std::string written = log.take();
  const double likelihood = 50.0 * std::pow(1.0 - 0.99999, 49);
  std::ostringstream line;
  // The log gives the largest and then the smallest forward value as they were before scaling.
  line << "NORMALIZATION : " << 0.98 / 0.981 * likelihood << ", " << 0.001 / 0.981 * likelihood << "\n";
  EXPECT_NE(written.find(line.str()), std::string::npos) << written;
  EXPECT_DOUBLE_EQ(hmm.alphaHistory[1].at<double>(0), 1.0);
  EXPECT_DOUBLE_EQ(hmm.alphaHistory[1].at<double>(1), 0.001 / 0.98);
  EXPECT_DOUBLE_EQ(hmm.marginalProb[0], 1.0 / (1.0 + 0.001 / 0.98));
}

TEST(Rescaling, HugeForwardValuesAreScaledBeforeTheyOverflow) {
  LogCapture log;
  HMMclass hmm;
  Properties properties;
  hmm.init(1, 1, properties);
  // The correct state gains about 149 a step, the wrong one stays 1e-150
  // behind it: the largest value leaves the range of doubles long before the
  // smallest one passes 1e200.
  hmm.betaParams = {{149.0, 1.0}, {1.0, 2.0}};
  hmm.transitionMatrix = (cv::Mat_<double>(2, 2) << 1.0 - 1e-150, 1e-150, 1e-3, 1.0 - 1e-3);
  log.take();
  int rescaled = 0;
  // At a factor of about 149 a step the value reaches 1e200 after some 92 steps and would leave
  // the range of doubles after about 142, so 200 steps cannot pass without rescaling.
  for (int step = 0; step < 200; ++step) {
    hmm.processNextFrame(false, {1}, {0.99999});
    rescaled += log.take().find("NORMALIZATION : ") != std::string::npos;
    ASSERT_TRUE(std::isfinite(hmm.alphaHistory.back().at<double>(0))) << step;
    // The wrong state's share is far below the precision of a double, so the marginal rounds to
    // exactly 1.
    ASSERT_EQ(hmm.marginalProb, std::vector<double>{1.0}) << step;
  }
  EXPECT_GT(rescaled, 0);
  EXPECT_LE(hmm.alphaHistory.back().at<double>(0), 1e200);
}

TEST(Rescaling, AllZeroForwardValuesAreLoggedAndLeftAlone) {
  LogCapture log;
  HMMclass hmm;
  Properties properties;
  hmm.init(1, 1, properties);
  hmm.betaParams.assign(2, {1.0, 150.0});  // underflows at the shifted 1.0
  log.take();
  hmm.processNextFrame(false, {1}, {1.0});
  // The smallest value is taken over nonzero entries only; with none, it keeps its starting value,
  // the largest double.
  EXPECT_NE(log.take().find("NORMALIZATION : 0, 1.79769e+308\n"), std::string::npos);
  EXPECT_EQ(cv::countNonZero(hmm.alphaHistory[1]), 0);
  // With a total of zero the marginal has to be 0, not the NaN that 0 / 0 would give.
  EXPECT_EQ(hmm.marginalProb, std::vector<double>{0.0});
  EXPECT_EQ(hmm.currentState, 0);  // the all-wrong state wins the tie at 0
}

TEST(Uninitialised, StepOnAModelWithoutInitDoesNothing) {
  LogCapture log;
  HMMclass hmm;
  // Without init there are no states to step through, so the call returns before it logs or counts
  // a frame.
  hmm.processNextFrame(false, {7, 7, 7}, neutral);
  EXPECT_EQ(log.take(), "");
  EXPECT_EQ(hmm.frameCount, 0);
}

}  // namespace
