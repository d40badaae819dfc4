#include "detector/chance_screen.h"

#include <algorithm>
#include <cmath>

#include "base/parallel_chunks.h"
#include "detector/byte_distances.h"
#include "detector/detection_rules.h"

namespace {

constexpr int kChunkRows = 64;
// Relative and absolute room around a distance: far more than the rounding of
// a sum of 128 float squares and its square root, however it is ordered.
constexpr double kRoom = 1e-4;

// The test fails on an interval of distances around the mean, so a distance
// range fails throughout when both its ends fail; ends within the reach of
// certain failure need no exponential.
bool mayPass(double distance, double mean, double deviation, double reach) {
  const double low = distance * (1 - kRoom) - kRoom;
  const double high = distance * (1 + kRoom) + kRoom;
  if (std::abs(low - mean) < reach && std::abs(high - mean) < reach) return false;
  return passesChanceTest(low, mean, deviation) || passesChanceTest(high, mean, deviation);
}

}  // namespace

std::vector<unsigned char> mayPassChanceTest(const cv::Mat& frameRows, const cv::Mat& modelRows,
                                             const std::vector<std::pair<double, double>>& stats) {
  std::vector<unsigned char> may(size_t(std::max(frameRows.rows, 0)), 0);
  const int models = std::min(modelRows.rows, int(stats.size()));
  if (frameRows.rows < 1 || models < 1) return may;
  const cv::Mat model = modelRows.rowRange(0, models);
  std::vector<double> reach(static_cast<size_t>(models));
  for (int j = 0; j < models; ++j) reach[size_t(j)] = certainChanceFailureReach(stats[size_t(j)].second);
  // Quantised descriptors' distances are summed in integers, with the same
  // bits as OpenCV's float sums and in a fraction of their time.
  const cv::Mat modelBytes = wholeByteRows(model);
  forEachChunk((frameRows.rows + kChunkRows - 1) / kChunkRows, [&](int c) {
    const int first = c * kChunkRows, end = std::min(frameRows.rows, first + kChunkRows);
    const cv::Mat chunk = frameRows.rowRange(first, end);
    const cv::Mat chunkBytes = modelBytes.empty() ? cv::Mat() : wholeByteRows(chunk);
    cv::Mat squared;
    if (chunkBytes.empty())
      cv::batchDistance(chunk, model, squared, CV_32F, cv::noArray(), cv::NORM_L2SQR);
    else
      squaredByteDistances(chunkBytes, modelBytes, squared);
    for (int r = 0; r < squared.rows; ++r) {
      const float* row = squared.ptr<float>(r);
      for (int j = 0; j < models && !may[size_t(first + r)]; ++j)
        may[size_t(first + r)] =
            mayPass(std::sqrt(double(row[j])), stats[size_t(j)].first, stats[size_t(j)].second,
                    reach[size_t(j)]);
    }
  });
  return may;
}
