#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "segmentation/segment.h"
#include "sequence_frames.h"

namespace {

// The first frame of the first real sequence by name, else a synthetic colour
// texture.
cv::Mat benchmarkFrame() {
  const cv::Mat real = firstSequenceFrame(cv::IMREAD_COLOR);
  if (!real.empty()) return real;
  cv::Mat noise(480, 640, CV_8UC3);
  cv::RNG(7).fill(noise, cv::RNG::UNIFORM, 0, 256);
  cv::GaussianBlur(noise, noise, cv::Size(), 3.0);
  return noise;
}

void BM_ComputePosteriors100x50(benchmark::State& state) {
  const cv::Mat frame = benchmarkFrame();
  std::vector<cv::Mat> channels;
  cv::split(frame, channels);
  const int x1 = frame.cols / 2 - 50;
  const int y1 = frame.rows / 2 - 25;
  // Priors of the frame's size, as the detector passes them.
  const cv::Mat fgPrior(frame.size(), CV_64F, cv::Scalar(0.5));
  const cv::Mat bgPrior(frame.size(), CV_64F, cv::Scalar(0.5));
  const Segment::Histogram fresh(3, 1);
  for (auto _ : state) {
    auto posteriors = Segment::computePosteriors(channels, x1, y1, x1 + 100, y1 + 50, cv::Mat(), fgPrior, bgPrior,
                                                 fresh, 14);
    benchmark::DoNotOptimize(posteriors.first.data);
  }
}
BENCHMARK(BM_ComputePosteriors100x50)->Unit(benchmark::kMicrosecond);

}  // namespace
