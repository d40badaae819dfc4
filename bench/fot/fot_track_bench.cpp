// One frame of the flock of trackers: 100 local trackers on a 640 x 480 frame.
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include "fot/fot_tracker.h"

namespace {

cv::Mat texture(float dx) {
  cv::Mat noise(480, 640, CV_8U);
  cv::RNG rng(3);
  rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
  cv::GaussianBlur(noise, noise, cv::Size(0, 0), 2.0);
  const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, 0.5 * dx);
  cv::Mat moved, colour;
  cv::warpAffine(noise, moved, shift, noise.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
  cv::cvtColor(moved, colour, cv::COLOR_GRAY2BGR);
  return colour;
}

void BM_FoTTrack(benchmark::State& state) {
  const bool useRansac = state.range(0) != 0;
  // The object moves back and forth between two frames, so every call tracks.
  cv::Mat frames[2] = {texture(0), texture(3)};
  BBox region;
  region.tl = {270, 190};
  region.tr = {370, 190};
  region.bl = {270, 290};
  region.br = {370, 290};
  Properties p;
  FoTTracker fot;
  fot.initTracker(frames[0], region, p);
  fot.useRansac = useRansac;
  if (fot.structure->trackers.size() != 100) state.SkipWithError("expected 100 local trackers");
  int next = 1;
  for (auto _ : state) {
    fot.track(frames[next]);
    next = 1 - next;
    benchmark::DoNotOptimize(fot.bbox);
  }
  state.SetLabel(useRansac ? "ransac" : "median flow");
}

BENCHMARK(BM_FoTTrack)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
