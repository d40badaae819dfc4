// Nearest-neighbour matching of one frame's descriptors against a table of a
// frame's size, as the detector matches against its background: the bit
// strings by Hamming distance (our search and OpenCV's brute force), the SIFT
// rows through trained k-d trees (our forest and OpenCV's k-d tree index,
// which find the same rows). Random rows of the detector's widths.
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/flann.hpp>

#include "detector/hamming_matcher.h"
#include "detector/trained_matcher.h"

namespace {

constexpr int kFrameRows = 2000;

cv::Mat randomRows(int rows, int cols, int type, uint64 seed) {
  cv::Mat table(rows, cols, type);
  cv::RNG(seed).fill(table, cv::RNG::UNIFORM, 0, type == CV_8U ? 256 : 40);
  return table;
}

void hammingSearch(benchmark::State& state) {
  const int bytes = int(state.range(0));
  const cv::Mat query = randomRows(kFrameRows, bytes, CV_8U, 1);
  const cv::Mat train = randomRows(kFrameRows, bytes, CV_8U, 2);
  std::vector<cv::DMatch> matches;
  for (auto _ : state) matchHamming(query, train, matches);
  state.SetItemsProcessed(state.iterations() * kFrameRows * kFrameRows);
}
BENCHMARK(hammingSearch)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

void bruteForceMatcher(benchmark::State& state) {
  const int bytes = int(state.range(0));
  const cv::Mat query = randomRows(kFrameRows, bytes, CV_8U, 1);
  const cv::Mat train = randomRows(kFrameRows, bytes, CV_8U, 2);
  std::vector<cv::DMatch> matches;
  cv::BFMatcher matcher(cv::NORM_HAMMING, false);
  for (auto _ : state) matcher.match(query, train, matches);
  state.SetItemsProcessed(state.iterations() * kFrameRows * kFrameRows);
}
BENCHMARK(bruteForceMatcher)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

// The detector's trees and checks.
constexpr int kTrees = 4;
constexpr int kChecks = 32;

void kdTreeTraining(benchmark::State& state) {
  const cv::Mat train = randomRows(int(state.range(0)), 128, CV_32F, 2);
  for (auto _ : state) {
    TrainedMatcher trees(kTrees, kChecks);
    trees.train(train, cv::RNG().state);
  }
}
BENCHMARK(kdTreeTraining)->Arg(kFrameRows)->Arg(4 * kFrameRows)->Unit(benchmark::kMillisecond);

void openCvKdTreeTraining(benchmark::State& state) {
  const cv::Mat train = randomRows(int(state.range(0)), 128, CV_32F, 2);
  for (auto _ : state) cv::flann::Index index(train, cv::flann::KDTreeIndexParams(kTrees));
}
BENCHMARK(openCvKdTreeTraining)->Arg(kFrameRows)->Arg(4 * kFrameRows)->Unit(benchmark::kMillisecond);

void kdTreeSearch(benchmark::State& state) {
  const cv::Mat query = randomRows(kFrameRows, 128, CV_32F, 1);
  const cv::Mat train = randomRows(int(state.range(0)), 128, CV_32F, 2);
  TrainedMatcher trees(kTrees, kChecks);
  trees.train(train, cv::RNG().state);
  std::vector<cv::DMatch> matches;
  for (auto _ : state) trees.match(query, matches);
}
BENCHMARK(kdTreeSearch)->Arg(50)->Arg(kFrameRows)->Arg(4 * kFrameRows)->Unit(benchmark::kMillisecond)->UseRealTime();

// One thread, as the index searches.
void openCvKdTreeSearch(benchmark::State& state) {
  const cv::Mat query = randomRows(kFrameRows, 128, CV_32F, 1);
  const cv::Mat train = randomRows(int(state.range(0)), 128, CV_32F, 2);
  cv::flann::Index index(train, cv::flann::KDTreeIndexParams(kTrees));
  cv::Mat indices, distances;
  for (auto _ : state)
    index.knnSearch(query, indices, distances, 1, cv::flann::SearchParams(kChecks, 0.0f, true));
}
BENCHMARK(openCvKdTreeSearch)->Arg(50)->Arg(kFrameRows)->Arg(4 * kFrameRows)->Unit(benchmark::kMillisecond);

}  // namespace
