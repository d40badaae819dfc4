/*
 * Measures the hidden Markov model on scripted input: the time of a step, the time of a parameter
 * re-estimation, and the heap held after long runs. Each benchmark initialises a model, then feeds
 * it from a ScriptedRun through step, with the model's console output silenced.
 */
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "../../tests/hmm/scripted_run.h"
#include "hmm/hmm.h"
#include "silenced_output.h"

namespace {

const std::vector<int> variedGaps{3, 12, 40, 299, 300, 301, 8, 350, 150, 160, 9, 10, 600, 80, 290, 11, 305, 7};

// Appends whole passes of the table until the gaps cover the steps. One pass sums to 2935, so 1000
// steps take one pass and 10000 take four, covering 11740.
std::vector<int> repeatedGaps(int steps) {
  std::vector<int> gaps;
  for (int covered = 0; covered < steps;)
    for (int gap : variedGaps) {
      gaps.push_back(gap);
      covered += gap;
    }
  return gaps;
}

void step(HMMclass& hmm, ScriptedRun& script) {
  ScriptedStep input = script.next();
  hmm.processNextFrame(input.detection, input.v, input.observations);
}

void trackingStep(benchmark::State& state) {
  SilencedOutput silence;
  HMMclass hmm;
  Properties properties;
  hmm.init(3, 3, properties);
  ScriptedRun script({});
  // Untimed steps first, so the timing does not start on a fresh model.
  for (int i = 0; i < 1000; ++i) step(hmm, script);
  for (auto _ : state) step(hmm, script);
}
BENCHMARK(trackingStep);

// A detection step 300 steps after the previous anchor: the longest window.
void reestimationOverFullWindow(benchmark::State& state) {
  SilencedOutput silence;
  HMMclass hmm;
  Properties properties;
  hmm.init(3, 3, properties);
  ScriptedRun script({300});
  for (int i = 0; i < 300; ++i) step(hmm, script);
  // Saved before the counting run below, which already changes the parameters. The clone is needed
  // because assigning a cv::Mat shares its data.
  const cv::Mat transitions = hmm.transitionMatrix.clone();
  const std::vector<std::pair<double, double>> params = hmm.betaParams;
  int rounds = 0;
  {
    // Rounds stop early when the likelihood does not move: count them once.
    std::ostringstream text;
    // The stream buffer must be put back before text goes out of scope, or std::cout would keep a
    // dangling pointer.
    std::streambuf* silenced = std::cout.rdbuf(text.rdbuf());
    hmm.reestimateHMMParams();
    std::cout.rdbuf(silenced);
    const std::string written = text.str();
    for (size_t at = written.find("Likelihood : "); at != std::string::npos; at = written.find("Likelihood : ", at + 1))
      ++rounds;
  }
  for (auto _ : state) {
    // Same starting point every time, so every run does the same rounds.
    transitions.copyTo(hmm.transitionMatrix);
    // Restoring the parameters is part of the measured time.
    hmm.betaParams = params;
    hmm.reestimateHMMParams();
  }
  state.counters["windowSteps"] = hmm.anchorFrames.back() - hmm.anchorFrames[hmm.anchorFrames.size() - 2];
  state.counters["rounds"] = rounds;
}
BENCHMARK(reestimationOverFullWindow)->Unit(benchmark::kMillisecond);

// Heap in use by the model after scripted runs with detection gaps short,
// around the learning window and above it.
void heapAfterScriptedSteps(benchmark::State& state) {
  SilencedOutput silence;
  const int steps = int(state.range(0));
  const bool keepEveryStep = state.range(1) != 0;
  size_t heap = 0;
  for (auto _ : state) {
    const size_t before = mallinfo2().uordblks;
    {
      HMMclass hmm;
      hmm.keepEveryStep = keepEveryStep;
      Properties properties;
      hmm.init(3, 3, properties);
      ScriptedRun script(repeatedGaps(steps));
      for (int i = 0; i < steps; ++i) step(hmm, script);
      // Read inside the block, while the model is still alive. The script is alive as well, so
      // heap that it holds is counted too.
      heap = mallinfo2().uordblks - before;
    }
  }
  state.counters["heapBytes"] = double(heap);
}
// The two runs of 100000 steps differ only in keepEveryStep, which shows what that setting costs
// in heap.
BENCHMARK(heapAfterScriptedSteps)
    ->ArgNames({"steps", "keepEveryStep"})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
