/*
 * Runs two models side by side on the same scripted input, one that drops old history and one that
 * keeps every step, and requires the same log, state, marginals and parameters after each step.
 * The histories may therefore be shortened only where no later learning would read them. The
 * stored counts show that shortening does take place.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hmm/hmm.h"
#include "log_capture.h"
#include "scripted_run.h"

namespace {

// Size and type are compared first, which keeps the double iterators valid and in range. A NaN is
// unequal even to itself, so it fails the check.
bool sameBits(const cv::Mat& a, const cv::Mat& b) {
  return a.size == b.size && a.type() == b.type() &&
         std::equal(a.begin<double>(), a.end<double>(), b.begin<double>());
}

TEST(BoundedHistories, MatchKeepingEveryStepOverALongRun) {
  // Detection gaps short, around the learning window and above it.
  const std::vector<int> gaps{3, 12, 40, 299, 300, 301, 8, 350, 150, 160, 9, 10, 600, 80, 290, 11, 305, 7};
  ScriptedRun script(gaps);
  LogCapture log;
  Properties properties;
  HMMclass bounded, everything;
  everything.keepEveryStep = true;
  bounded.init(3, 3, properties);
  everything.init(3, 3, properties);
  log.take();

  int steps = 0;
  for (int gap : gaps) steps += gap;
  // The gaps add up to 2935, so the run has 2985 steps.
  steps += 50;
  int mostStored = 0;
  for (int step = 1; step <= steps; ++step) {
    const ScriptedStep input = script.next();
    bounded.processNextFrame(input.detection, input.v, input.observations);
    // Both models write to the same capture, so it has to be emptied between their two calls.
    const std::string boundedLog = log.take();
    everything.processNextFrame(input.detection, input.v, input.observations);
    ASSERT_EQ(boundedLog, log.take()) << "step " << step;
    ASSERT_EQ(bounded.currentState, everything.currentState) << "step " << step;
    ASSERT_EQ(bounded.marginalProb, everything.marginalProb) << "step " << step;
    ASSERT_EQ(bounded.trackersCorrect, everything.trackersCorrect) << "step " << step;
    ASSERT_EQ(bounded.betaParams, everything.betaParams) << "step " << step;
    ASSERT_TRUE(sameBits(bounded.transitionMatrix, everything.transitionMatrix)) << "step " << step;
    ASSERT_TRUE(sameBits(bounded.alphaHistory.back(), everything.alphaHistory.back())) << "step " << step;
    mostStored = std::max(mostStored, bounded.alphaHistory.storedCount());
    ASSERT_EQ(bounded.alphaHistory.storedCount(), bounded.observationHistory.storedCount());
  }
  // The extra entry is the one init stores before the first step.
  EXPECT_EQ(everything.alphaHistory.storedCount(), steps + 1);
  // A window starts less than two learning windows before its last step.
  EXPECT_LT(mostStored, 2 * bounded.learningWindow);
  EXPECT_GT(everything.anchorFrames.size(), bounded.anchorFrames.size());
}

}  // namespace
