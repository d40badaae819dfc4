#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

// Scripted input for the model: three trackers with three observation values
// each, the flock near 0.9, the correlation filter near 0.6 and the colour
// tracker near 0.2, and detection steps after the given gaps. The noise comes
// from the raw engine so that every platform sees the same numbers.
struct ScriptedStep {
  bool detection = false;
  std::vector<int> v;
  std::vector<double> observations;
};

class ScriptedRun {
 public:
  explicit ScriptedRun(std::vector<int> detectionGaps, std::uint64_t seed = 7)
      : gaps(std::move(detectionGaps)), engine(seed) {}

  ScriptedStep next() {
    ScriptedStep step;
    ++sinceDetection;
    step.detection = gapIndex < gaps.size() && sinceDetection == gaps[gapIndex];
    if (step.detection) {
      ++gapIndex;
      sinceDetection = 0;
    }
    const double centres[3] = {0.9, 0.6, 0.2};
    const double spreads[3] = {0.06, 0.2, 0.1};
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 3; ++i)
        step.observations.push_back(std::clamp(centres[k] + spreads[k] * (2.0 * uniform() - 1.0), 0.0, 1.0));
    if (step.detection) {
      step.v = {1, uniform() < 0.7 ? 1 : 0, 0};
    } else {
      const int agreeFK = uniform() < 0.8, agreeFC = uniform() < 0.1, agreeKC = uniform() < 0.15;
      step.v = {1 + 2 * agreeFK + 4 * agreeFC, agreeFK + 2 + 4 * agreeKC, agreeFC + 2 * agreeKC + 4};
    }
    return step;
  }

 private:
  double uniform() { return double(engine() >> 11) * 0x1.0p-53; }

  std::vector<int> gaps;
  std::mt19937_64 engine;
  size_t gapIndex = 0;
  int sinceDetection = 0;
};
