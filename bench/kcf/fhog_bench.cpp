#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include "kcf/fhog.h"

namespace {

// Patch sizes of the windows of a 40 x 30 and a 100 x 80 region.
void BM_FHoGExtract(benchmark::State& state) {
  cv::Mat patch(int(state.range(1)), int(state.range(0)), CV_32F);
  cv::RNG rng(1);
  rng.fill(patch, cv::RNG::UNIFORM, 0, 255);
  FHoG fhog;
  for (auto _ : state) benchmark::DoNotOptimize(fhog.extract(patch, 2, 4, 9, -1, 0.2f));
}
BENCHMARK(BM_FHoGExtract)->Args({100, 75})->Args({250, 200})->Unit(benchmark::kMicrosecond);

}  // namespace
