/*
 * Checks the re-estimation that a detection step triggers, first in its separate rules and then in
 * whole models. Tables of cases cover where the window starts, how long old steps are still needed
 * and which moments give a usable beta pair. The other tests feed a model frame by frame, then
 * compare its transition matrix and beta pairs with earlier copies and search the text it printed.
 * Because that text is the only sign of which branch ran, the capture has to be emptied just
 * before the step under test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "hmm/anchor_window.h"
#include "hmm/beta_moments.h"
#include "hmm/hmm.h"
#include "log_capture.h"
#include "scripted_run.h"

namespace {

int count(const std::string& text, const std::string& part) {
  int found = 0;
  // The search resumes one character after each hit, so overlapping matches count separately.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

// Rebuilds the lines the model prints for its pairs, in the stream's default six significant
// digits. Comparisons with it are exact in text, but a change beyond those digits would not show.
std::string betaLines(const std::vector<std::pair<double, double>>& params) {
  std::ostringstream out;
  for (size_t i = 0; i < params.size(); ++i)
    out << "new beta " << i << " : " << params[i].first << ", " << params[i].second << "\n";
  return out.str();
}

class ModelUnderScript : public ::testing::Test {
 protected:
  void SetUp() override {
    Properties properties;
    hmm.init(3, 3, properties);
    // Copying a cv::Mat shares its data, so without clone() this matrix could change together with
    // the model's.
    initialTransitions = hmm.transitionMatrix.clone();
    initialParams = hmm.betaParams;
    // Drops whatever init printed, so that the tests see only the output of their steps.
    log.take();
  }
  // Runs the script's steps and returns the log of the last one.
  std::string run(ScriptedRun& script, int steps) {
    for (int i = 0; i < steps; ++i) {
      // Emptied before each step, so what is left after the loop belongs to the last step alone.
      log.take();
      ScriptedStep step = script.next();
      hmm.processNextFrame(step.detection, step.v, step.observations);
    }
    return log.take();
  }
  // The part of a detection step's log that the re-estimation wrote.
  static std::string afterDetAlpha(const std::string& stepLog) {
    // Looks for the end of the printed matrix, a bracket at a line end, and returns what follows
    // it. The log must come from a detection step: without the marker the position wraps round and
    // the result is meaningless.
    const size_t at = stepLog.find("det Alpha ");
    return stepLog.substr(stepLog.find("]\n", at) + 2);
  }

  LogCapture log;
  HMMclass hmm;
  cv::Mat initialTransitions;
  std::vector<std::pair<double, double>> initialParams;
};

// firstAnchor is an index into anchors, not a step number.
struct WindowCase {
  std::vector<int> anchors;
  int firstAnchor;  // -1: nothing to re-estimate
};

class ReestimationWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(ReestimationWindow, StartsAtAnAnchorAndNeverSpansALongGap) {
  EXPECT_EQ(reestimationWindowStart(GetParam().anchors, 300), GetParam().firstAnchor);
}

// In {0, 100, 350, 400} the anchor at 100 already gives 300 steps, so the window starts at index
// 1. In {0, 150, 350, 400} the one at 150 gives only 250, so the anchor at 0 is added and the
// window spans 400.
INSTANTIATE_TEST_SUITE_P(Anchors, ReestimationWindow,
                         ::testing::Values(WindowCase{{0, 5}, 0}, WindowCase{{0, 300}, 0}, WindowCase{{0, 301}, -1},
                                           WindowCase{{0}, -1},
                                           // grows while shorter than the window, the last step beyond it
                                           WindowCase{{0, 150, 350, 400}, 0}, WindowCase{{0, 100, 350, 400}, 1},
                                           // stops before a gap longer than the window
                                           WindowCase{{0, 400, 450}, 1}, WindowCase{{0, 400, 450, 500}, 1}));

// Here oldest is a step number, unlike the index in WindowCase.
struct RetentionCase {
  std::vector<int> anchors;
  int lastStep;
  int oldest;
};

class Retention : public ::testing::TestWithParam<RetentionCase> {};

TEST_P(Retention, KeepsTheOldestAnchorALaterWindowCanStartAt) {
  const RetentionCase& c = GetParam();
  EXPECT_EQ(oldestStepStillRead(c.anchors, c.lastStep, 300), c.oldest);
}

// The next anchor can come at lastStep + 1 at the earliest. For {0, 250} and step 549 that is 550,
// exactly 300 after 250, so 250 is still needed. After step 550 the gap would be 301, no window
// can reach back, and only the last step itself remains.
INSTANTIATE_TEST_SUITE_P(Anchors, Retention,
                         ::testing::Values(RetentionCase{{0}, 299, 0}, RetentionCase{{0}, 300, 300},
                                           RetentionCase{{0, 250}, 260, 0}, RetentionCase{{0, 250}, 300, 0}, RetentionCase{{0, 250}, 549, 250}, RetentionCase{{0, 250}, 550, 550},
                                           RetentionCase{{0, 350, 400}, 420, 350},
                                           RetentionCase{{0, 200, 300, 420}, 500, 200}));

// An empty expected value means that the moments must be rejected.
struct MomentCase {
  double mean, variance;
  bool correctSlot;
  std::optional<std::pair<double, double>> expected;
};

class MomentEstimates : public ::testing::TestWithParam<MomentCase> {};

TEST_P(MomentEstimates, AcceptOnlyPlausibleParameters) {
  const MomentCase& c = GetParam();
  const auto ab = betaFromMoments(c.mean, c.variance, c.correctSlot);
  ASSERT_EQ(ab.has_value(), c.expected.has_value());
  // Both are empty here, as the assertion above has established, and there is nothing left to
  // compare.
  if (!ab) return;
  EXPECT_NEAR(ab->first, c.expected->first, 1e-9);
  EXPECT_NEAR(ab->second, c.expected->second, 1e-9);
}

const double nan = std::nan("");

INSTANTIATE_TEST_SUITE_P(
    Moments, MomentEstimates,
    ::testing::Values(MomentCase{0.9, 0.01, true, std::nullopt},                      // b = 0.8 < 1
                      MomentCase{0.8, 0.01, true, std::make_pair(12.0, 3.0)},        //
                      MomentCase{0.2, 0.01, false, std::make_pair(3.0, 12.0)},       //
                      MomentCase{0.8, 0.01, false, std::nullopt},                    // wrong slot leaning to 1
                      MomentCase{0.3, 0.01, true, std::nullopt},                     // correct slot leaning to 0
                      MomentCase{0.5, 0.0001, true, std::nullopt},                   // a + b = 2498
                      MomentCase{0.5, 0.3, true, std::nullopt},                      // variance beyond m(1 - m)
                      MomentCase{0.7, 0.0, true, std::nullopt},                      // infinite
                      MomentCase{nan, nan, true, std::nullopt}));

TEST_F(ModelUnderScript, FirstAnchorAtStepFiveOnlyPrintsTheUnchangedBetaLines) {
  ScriptedRun script({5});
  const std::string written = afterDetAlpha(run(script, 5));
  // The whole text must match, so a likelihood line from a re-estimation round would fail the test
  // as well.
  EXPECT_EQ(written, betaLines(initialParams));
  // NORM_INF of a difference is the largest absolute change of an entry, so 0 means that none has
  // moved.
  EXPECT_EQ(cv::norm(hmm.transitionMatrix, initialTransitions, cv::NORM_INF), 0.0);
}

class AnchorGap : public ModelUnderScript, public ::testing::WithParamInterface<int> {};

TEST_P(AnchorGap, GapAboveTheWindowReestimatesNothing) {
  const int gap = GetParam();
  ScriptedRun script({gap});
  const std::string written = afterDetAlpha(run(script, gap));
  if (gap > hmm.learningWindow) {
    // Not even the beta lines appear, unlike after the early anchor at step five.
    EXPECT_EQ(written, "");
    EXPECT_EQ(cv::norm(hmm.transitionMatrix, initialTransitions, cv::NORM_INF), 0.0);
  } else {
    EXPECT_NE(written.find("Likelihood : "), std::string::npos);
    EXPECT_GT(cv::norm(hmm.transitionMatrix, initialTransitions, cv::NORM_INF), 0.0);
  }
  EXPECT_EQ(hmm.betaParams.size(), initialParams.size());
}

INSTANTIATE_TEST_SUITE_P(Gaps, AnchorGap, ::testing::Values(300, 301));

TEST_F(ModelUnderScript, UnchangedLikelihoodStopsAfterTheFirstRound) {
  // Constant values have no spread, so no new pair is plausible.
  const std::vector<double> constant(9, 0.5);
  for (int i = 0; i < 49; ++i) hmm.processNextFrame(false, {7, 7, 7}, constant);
  log.take();
  hmm.processNextFrame(true, {1, 1, 1}, constant);
  const std::string written = afterDetAlpha(log.take());
  // With zero variance every slot keeps its pair, so the likelihood is equal before and after. A
  // second round would have printed a second likelihood line.
  EXPECT_EQ(written, "Likelihood : 1 > 1  ??\n" + betaLines(initialParams));
}

TEST_F(ModelUnderScript, NoisyRunAcceptsPlausiblePairsAndMovesTheTransitions) {
  ScriptedRun script({60, 60, 60, 60, 60});
  std::string written;
  // Each call ends on a detection step and returns only that step's log, so the text collects the
  // five re-estimations.
  for (int i = 0; i < 5; ++i) written += run(script, 60);

  EXPECT_GT(count(written, "  -- updating beta distr. parameters.\n"), 0);
  EXPECT_NE(hmm.betaParams, initialParams);
  for (int i = 0; i < 18; ++i) {
    const auto [a, b] = hmm.betaParams[i];
    // The first nine pairs describe correct trackers and must lean towards 1, the other nine
    // towards 0. Pairs that were never replaced have to satisfy this too.
    EXPECT_TRUE(a >= 1 && b >= 1 && a + b < 150 && (i < 9 ? a >= b : a <= b)) << i << ": " << a << ", " << b;
  }
  EXPECT_GT(cv::norm(hmm.transitionMatrix, initialTransitions, cv::NORM_INF), 1e-3);
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(cv::sum(hmm.transitionMatrix.row(i))[0], 1.0, 1e-12) << i;
}

TEST(TransitionFloor, RaisesEveryPossibleTransitionAndLeavesImpossibleOnesAtZero) {
  LogCapture log;
  Properties defaults, properties;
  properties.hmm_minTransition = 1e-4;
  HMMclass floored, free;
  floored.init(3, 3, properties);
  free.init(3, 3, defaults);
  for (HMMclass* model : {&floored, &free}) {
    // Each model gets its own script, so that both start at its first step.
    ScriptedRun script({60, 60, 60, 60, 60});
    for (int i = 0; i < 300; ++i) {
      const ScriptedStep step = script.next();
      model->processNextFrame(step.detection, step.v, step.observations);
    }
  }
  double smallestFree = 1.0;
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) {
      const double p = floored.transitionMatrix.at<double>(i, j);
      // A partly wrong state never becomes all correct at once, floor or not.
      if (j == 0 && i != 0 && i != 7) {
        EXPECT_EQ(p, 0.0) << i;
        continue;
      }
      // A row that sums to one grows by at most 8 * 1e-4 through the floor, so normalising lowers
      // 1e-4 only to about 0.9992e-4. Half the floor leaves ample margin.
      EXPECT_GE(p, 1e-4 / 2) << i << ", " << j;  // the rows are normalised after the floor
      smallestFree = std::min(smallestFree, free.transitionMatrix.at<double>(i, j));
    }
    EXPECT_NEAR(cv::sum(floored.transitionMatrix.row(i))[0], 1.0, 1e-12) << i;
  }
  // Without the floor some transition must fall below the same bound; otherwise the check above
  // would pass with no floor at work.
  EXPECT_LT(smallestFree, 1e-4 / 2);
}

TEST(AllWrongAnchors, ReestimateNothingWhenSetToBeSkipped) {
  LogCapture log;
  for (const bool skip : {false, true}) {
    Properties properties;
    properties.hmm_skipAllWrongAnchors = skip;
    HMMclass hmm;
    hmm.init(3, 3, properties);
    // Only the values and v are taken from this script; the test itself decides which frames are
    // detections.
    ScriptedRun script({});
    for (int i = 0; i < 30; ++i) {
      const ScriptedStep step = script.next();
      hmm.processNextFrame(false, step.v, step.observations);
    }
    const cv::Mat before = hmm.transitionMatrix.clone();
    log.take();
    // One tracker agrees with this detection, so it must re-estimate under both settings.
    hmm.processNextFrame(true, {1, 0, 0}, script.next().observations);
    EXPECT_NE(log.take().find("Likelihood : "), std::string::npos) << skip;
    for (int i = 0; i < 30; ++i) {
      const ScriptedStep step = script.next();
      hmm.processNextFrame(false, step.v, step.observations);
    }
    const cv::Mat anchored = hmm.transitionMatrix.clone();
    log.take();
    hmm.processNextFrame(true, {0, 0, 0}, script.next().observations);
    const std::string written = log.take();
    // The likelihood line must be missing exactly when skipping is on, so one comparison serves
    // both rounds of the loop.
    EXPECT_EQ(written.find("Likelihood : ") == std::string::npos, skip) << skip;
    // The beta lines are printed either way; 17 is the last of the 18 pairs.
    EXPECT_NE(written.find("new beta 17 : "), std::string::npos) << skip;
    EXPECT_EQ(cv::norm(hmm.transitionMatrix, anchored, cv::NORM_INF) == 0.0, skip) << skip;
    // Shows that the first detection did move the matrix, so an unchanged one after the second is
    // due to the skipping.
    EXPECT_GT(cv::norm(anchored, before, cv::NORM_INF), 0.0) << skip;
  }
}

TEST_F(ModelUnderScript, MissingObservationValuesLeaveTheirSlotsUntouched) {
  ScriptedRun script({30});
  for (int i = 0; i < 30; ++i) {
    ScriptedStep step = script.next();
    step.observations.resize(3);  // the flock's values only
    hmm.processNextFrame(step.detection, step.v, step.observations);
  }
  // The log has not been emptied since SetUp, so this covers all 30 steps. It proves that a
  // re-estimation ran and the unchanged pairs below are not merely untouched for lack of one.
  EXPECT_NE(log.take().find("Likelihood : "), std::string::npos);
  // Slots 3 to 8 belong to the two trackers without values; adding 9 gives the pairs for the same
  // slots when the tracker is wrong.
  for (int slot = 3; slot < 9; ++slot) {
    EXPECT_EQ(hmm.betaParams[slot], initialParams[slot]) << slot;
    EXPECT_EQ(hmm.betaParams[slot + 9], initialParams[slot + 9]) << slot;
  }
}

}  // namespace
