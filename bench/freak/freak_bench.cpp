/*
 * Times the FREAK description of one grey 640 x 480 frame. The ORB detection and the construction
 * of the descriptor object happen once before the timed loop, so neither counts in the result.
 */
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/features2d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "detector/freak/freak.h"
#include "sequence_frames.h"

namespace {

// The first 640 x 480 frame of the real sequences (in name order), else a
// synthetic texture.
cv::Mat benchmarkFrame() {
  const cv::Mat frame = firstSequenceFrame(cv::IMREAD_GRAYSCALE, cv::Size(640, 480));
  if (!frame.empty()) return frame;
  cv::Mat noise(480, 640, CV_8U);
  cv::RNG(7).fill(noise, cv::RNG::UNIFORM, 0, 256);
  // An empty kernel size makes OpenCV derive it from the sigma of 2. Blurring squeezes the grey
  // values towards the middle, and the equalisation after it spreads them out again.
  cv::GaussianBlur(noise, noise, cv::Size(), 2.0);
  cv::equalizeHist(noise, noise);
  return noise;
}

void BM_FreakOnOrbKeypoints(benchmark::State& state) {
  const cv::Mat frame = benchmarkFrame();
  // The detector's ORB settings, capped at 1000 features.
  std::vector<cv::KeyPoint> detected;
  cv::ORB::create(1000, 1.2f, 6, 31, 1, 2, cv::ORB::HARRIS_SCORE, 31)->detect(frame, detected);
  const Freak freak(false, true, 22.0f, 4);
  cv::Mat descriptors;
  size_t described = 0;
  for (auto _ : state) {
    // The size is read back after compute, so each round starts from the full detected list; this
    // copy is timed too.
    std::vector<cv::KeyPoint> keypoints = detected;
    freak.compute(frame, keypoints, descriptors);
    described = keypoints.size();
    benchmark::DoNotOptimize(descriptors.data);
  }
  state.counters["keypoints"] = static_cast<double>(detected.size());
  state.counters["described"] = static_cast<double>(described);
}
BENCHMARK(BM_FreakOnOrbKeypoints)->Unit(benchmark::kMillisecond);

}  // namespace
