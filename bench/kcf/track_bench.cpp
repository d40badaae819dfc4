#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include "kcf/kcf.h"
#include "silenced_output.h"

namespace {

// One frame of tracking on a 640 x 480 frame; the region is w x h at the
// centre. The third and fourth arguments: fast transform sizes, fewer transforms.
void BM_KcfTrack(benchmark::State& state) {
  cv::Mat noise(480, 640, CV_8UC3), frame;
  cv::RNG rng(1);
  rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
  cv::GaussianBlur(noise, frame, cv::Size(0, 0), 2.0);
  const float w = float(state.range(0)), h = float(state.range(1));
  BBox region;
  region.tl = {320 - w / 2, 240 - h / 2};
  region.tr = {320 + w / 2, 240 - h / 2};
  region.bl = {320 - w / 2, 240 + h / 2};
  region.br = {320 + w / 2, 240 + h / 2};
  KCF_Tracker kcf;
  kcf.p_fast_transform_sizes = state.range(2) != 0;
  kcf.p_fewer_transforms = state.range(3) != 0;
  {
    SilencedOutput silent;  // init logs to standard output
    kcf.init(frame, region);
  }
  for (auto _ : state) kcf.track(frame);
}
BENCHMARK(BM_KcfTrack)
    ->Args({40, 30, 0, 0})
    ->Args({70, 84, 0, 0})
    ->Args({70, 84, 1, 0})
    ->Args({70, 84, 0, 1})
    ->Args({120, 100, 0, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
