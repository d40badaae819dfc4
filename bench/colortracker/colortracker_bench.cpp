// One colour-tracker step on a VGA frame with an 80 x 60 region.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include "colortracker/colortracker.h"

namespace {

void BM_ColorTrackerTrack(benchmark::State& state) {
  cv::Mat frame(480, 640, CV_8UC3);
  cv::RNG rng(3);
  rng.fill(frame, cv::RNG::UNIFORM, cv::Scalar(0, 0, 0), cv::Scalar(256, 256, 256));
  const cv::Rect object(280, 210, 80, 60);
  cv::Mat patch = frame(object);
  rng.fill(patch, cv::RNG::UNIFORM, cv::Scalar(0, 0, 150), cv::Scalar(80, 80, 256));

  ColorTracker tracker;
  BBox region{{280, 210}, {360, 210}, {280, 270}, {360, 270}};
  tracker.init(frame, region);
  // Every step starts a few pixels off the object, so the mean shift has to move.
  for (auto _ : state) {
    tracker.track(frame, 284, 213, 364, 273);
    benchmark::DoNotOptimize(tracker.currentRegion);
  }
}
BENCHMARK(BM_ColorTrackerTrack)->Unit(benchmark::kMicrosecond);

}  // namespace
