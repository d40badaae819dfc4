// Time of one frame of the detector: preprocessFrame plus detectObject, on a
// 640 x 480 and a 1280 x 720 frame, after learning the model on the previous
// frame of the same sequence (a real one when present, else a random texture);
// and of detectObject alone on the features of such a frame.
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "detector/detector.h"
#include "base/region_line.h"
#include "silenced_output.h"

namespace {

struct Clip {
  const char* sequence;
  cv::Size size;
  cv::Rect object;  // where the synthetic texture puts its object
};

cv::Mat texture(cv::Size size, uint64 seed) {
  cv::Mat coarse(size.height / 8, size.width / 8, CV_8UC3), fine;
  cv::RNG(seed).fill(coarse, cv::RNG::UNIFORM, 0, 255);
  cv::resize(coarse, fine, size, 0, 0, cv::INTER_CUBIC);
  return fine;
}

bool readRegion(const std::string& groundTruth, BBox& region) {
  std::ifstream file(groundTruth);
  std::string line;
  VOTPolygon polygon;
  if (!std::getline(file, line) || !readRegionLine(line, polygon)) return false;
  region = votpolygon2bbox(polygon);
  return true;
}

// First and second frame, both of the clip's size, and the first region.
void loadClip(const Clip& clip, cv::Mat& first, cv::Mat& second, BBox& region) {
  const std::string folder = std::string(TRACKER_SEQUENCES_DIR) + "/" + clip.sequence;
  first = cv::imread(folder + "/color/00000001.jpg");
  second = cv::imread(folder + "/color/00000002.jpg");
  if (!first.empty() && !second.empty() && first.size() == clip.size &&
      second.size() == clip.size && readRegion(folder + "/groundtruth.txt", region))
    return;
  first = texture(clip.size, 1);
  texture(clip.object.size(), 2).copyTo(first(clip.object));
  second = texture(clip.size, 1);
  texture(clip.object.size(), 2).copyTo(second(clip.object + cv::Point(9, 5)));
  const cv::Rect& o = clip.object;
  region = BBox{{float(o.x), float(o.y)}, {float(o.br().x), float(o.y)},
                {float(o.x), float(o.br().y)}, {float(o.br().x), float(o.br().y)}};
}

// A detector that learnt its model on the clip's first frame, and the next frame.
struct StartedDetector {
  explicit StartedDetector(const Clip& clip) {
    cv::Mat first;
    BBox region;
    loadClip(clip, first, second, region);
    detector.init(first, region, 5.0);
  }
  cv::Mat second;
  SilencedOutput silent;
  Detector detector;
};

void frameOfTheDetector(benchmark::State& state, const Clip& clip) {
  StartedDetector started(clip);
  int accepted = 0;
  for (auto _ : state) {
    started.detector.preprocessFrame(started.second);
    accepted += !started.detector.detectObject().isNull();
  }
  state.counters["accepted"] = benchmark::Counter(accepted, benchmark::Counter::kAvgIterations);
}

void detectionOfTheDetector(benchmark::State& state, const Clip& clip) {
  StartedDetector started(clip);
  started.detector.preprocessFrame(started.second);
  int accepted = 0;
  for (auto _ : state) accepted += !started.detector.detectObject().isNull();
  state.counters["accepted"] = benchmark::Counter(accepted, benchmark::Counter::kAvgIterations);
}

const Clip kVga{"book", {640, 480}, {200, 150, 120, 90}};
const Clip kHd{"ball1", {1280, 720}, {500, 300, 160, 120}};

BENCHMARK_CAPTURE(frameOfTheDetector, 640x480, kVga)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(frameOfTheDetector, 1280x720, kHd)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(detectionOfTheDetector, 640x480, kVga)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(detectionOfTheDetector, 1280x720, kHd)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
