#include "detector/kd_forest.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <utility>

#include <opencv2/core/hal/intrin.hpp>

#include "base/vector_builds.h"
#include "detector/hesaff/lanes_sse2.h"
#include "detector/kd_forest_lanes.h"

namespace kd_forest_lanes {
// In its own file, built for AVX2.
void columnStatisticsAvx2(const float* const* rows, int count, int cols, float* means, float* squares);
}  // namespace kd_forest_lanes

namespace {

// Rows whose mean and variance choose a node's split, and the dimensions of
// largest variance among which the split is drawn.
constexpr int kSampledRows = 101;
constexpr int kCandidateFeatures = 5;

// An integer in [0, high), drawn as the index draws it where the C library's
// largest random number is INT_MAX.
static_assert(RAND_MAX == INT_MAX, "the index draws differently here");
int drawBelow(int high) {
  const int draw = int(cv::theRNG().next() & INT_MAX);
  return int(double(high) * (draw / (double(INT_MAX) + 1.0)));
}

// Squared L2 distance summed as the index sums it: the squares of each
// group of four added in order, the groups' sums added to the total in
// order, and the last values one by one.
float squaredDistance(const float* a, const float* b, int size) {
  float total = 0;
  int k = 0;
  for (; k + 16 <= size; k += 16) {
    cv::v_float32x4 g0 = cv::v_load(a + k) - cv::v_load(b + k);
    cv::v_float32x4 g1 = cv::v_load(a + k + 4) - cv::v_load(b + k + 4);
    cv::v_float32x4 g2 = cv::v_load(a + k + 8) - cv::v_load(b + k + 8);
    cv::v_float32x4 g3 = cv::v_load(a + k + 12) - cv::v_load(b + k + 12);
    g0 = g0 * g0;
    g1 = g1 * g1;
    g2 = g2 * g2;
    g3 = g3 * g3;
    // Lane j of column i: square i of group j.
    cv::v_float32x4 c0, c1, c2, c3;
    cv::v_transpose4x4(g0, g1, g2, g3, c0, c1, c2, c3);
    float sums[4];
    cv::v_store(sums, ((c0 + c1) + c2) + c3);
    total += sums[0];
    total += sums[1];
    total += sums[2];
    total += sums[3];
  }
  for (; k + 4 <= size; k += 4) {
    const float d0 = a[k] - b[k], d1 = a[k + 1] - b[k + 1];
    const float d2 = a[k + 2] - b[k + 2], d3 = a[k + 3] - b[k + 3];
    total += d0 * d0 + d1 * d1 + d2 * d2 + d3 * d3;
  }
  for (; k < size; ++k) {
    const float d = a[k] - b[k];
    total += d * d;
  }
  return total;
}

// The means of the columns of the rows and the sums of their squared
// deviations from them, in the widest lanes that this processor runs.
void columnStatistics(const float* const* rows, int count, int cols, float* means, float* squares) {
#if defined(__x86_64__)
  if (avx2Usable()) {
    kd_forest_lanes::columnStatisticsAvx2(rows, count, cols, means, squares);
    return;
  }
#endif
  kd_forest_lanes::columnMeans<Sse2Lanes>(rows, count, cols, means);
  kd_forest_lanes::columnSquaredDeviations<Sse2Lanes>(rows, count, cols, means, squares);
}

// One of the kCandidateFeatures largest values of v (earlier ones first
// among equals), drawn at random. The list is kept in order by moving each
// new value up past the smaller ones; once it is full, four values at a time
// that none enters are passed over together.
int drawFeature(const float* v, int size) {
  int top[kCandidateFeatures];
  float topValue[kCandidateFeatures];
  int count = 0;
  const auto consider = [&](int i) {
    const float value = v[i];
    int j;
    if (count < kCandidateFeatures)
      j = count++;
    else if (value > topValue[count - 1])
      j = count - 1;
    else
      return;
    for (; j > 0 && value > topValue[j - 1]; --j) {
      top[j] = top[j - 1];
      topValue[j] = topValue[j - 1];
    }
    top[j] = i;
    topValue[j] = value;
  };
  int i = 0;
  for (; i < size && count < kCandidateFeatures; ++i) consider(i);
  for (; i + 4 <= size; i += 4) {
    if (!cv::v_check_any(cv::v_load(v + i) > cv::v_setall_f32(topValue[count - 1]))) continue;
    for (int k = i; k < i + 4; ++k) consider(k);
  }
  for (; i < size; ++i) consider(i);
  return top[drawBelow(count)];
}

// The heap of branches not taken: least distance on top. A type of its own,
// so that the heap's operations take the comparison inline.
struct FartherBranch {
  bool operator()(const KdForest::Scratch::Branch& a, const KdForest::Scratch::Branch& b) const {
    return b.mindist < a.mindist;
  }
};

}  // namespace

KdForest::KdForest(const cv::Mat& rows, int trees) : KdForest(rows.clone(), trees) {}

KdForest::KdForest(cv::Mat&& rows, int trees) {
  if (rows.empty() || rows.type() != CV_32FC1 || trees < 1) return;
  data = rows.isContinuous() ? std::move(rows) : rows.clone();
  const int count = data.rows;
  std::vector<int> order(static_cast<size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  std::vector<float> mean(size_t(data.cols)), variance(size_t(data.cols));
  nodes.reserve(size_t(trees) * size_t(2 * count - 1));
  for (int t = 0; t < trees; ++t) {
    // Each tree takes the rows in a new random order, from the order the
    // last tree's splits left them in.
    cv::randShuffle(order);
    roots.push_back(divide(order.data(), count, mean.data(), variance.data()));
  }
}

int KdForest::divide(int* indices, int count, float* mean, float* variance) {
  const int self = int(nodes.size());
  nodes.push_back(Node{indices[0], 0.0f, -1, -1});
  if (count == 1) return self;
  int feature;
  float value;
  const int half = split(indices, count, mean, variance, feature, value);
  const int child1 = divide(indices, half, mean, variance);
  const int child2 = divide(indices + half, count - half, mean, variance);
  nodes[size_t(self)] = Node{feature, value, child1, child2};
  return self;
}

int KdForest::split(int* indices, int count, float* mean, float* variance, int& feature,
                    float& value) const {
  const int cols = data.cols;
  const int sampled = std::min(kSampledRows, count);
  const float* rows[kSampledRows];
  for (int j = 0; j < sampled; ++j) rows[j] = data.ptr<float>(indices[j]);
  columnStatistics(rows, sampled, cols, mean, variance);
  feature = drawFeature(variance, cols);
  value = mean[feature];

  // Below the value to the front, then equal values after them.
  const auto at = [&](int i) { return data.ptr<float>(indices[i])[feature]; };
  int left = 0, right = count - 1;
  for (;;) {
    while (left <= right && at(left) < value) ++left;
    while (left <= right && at(right) >= value) --right;
    if (left > right) break;
    std::swap(indices[left], indices[right]);
    ++left;
    --right;
  }
  const int below = left;
  right = count - 1;
  for (;;) {
    while (left <= right && at(left) <= value) ++left;
    while (left <= right && at(right) > value) --right;
    if (left > right) break;
    std::swap(indices[left], indices[right]);
    ++left;
    --right;
  }
  const int notAbove = left;

  // Split near the middle; rows that are all equal split in it.
  if (below == count || notAbove == 0) return count / 2;
  if (below > count / 2) return below;
  if (notAbove < count / 2) return notAbove;
  return count / 2;
}

KdForest::Neighbour KdForest::nearest(const float* query, int checks, Scratch& scratch) const {
  Neighbour best;
  if (roots.empty()) return best;
  scratch.heap.clear();
  scratch.heap.reserve(size_t(data.rows));
  scratch.checked.assign(size_t(data.rows), 0);
  bool found = false;
  int checkCount = 0;
  for (int root : roots) {
    searchFrom(root, 0.0f, query, checks, checkCount, best, found, scratch);
    if (checkCount >= checks && found) break;
  }
  std::vector<Scratch::Branch>& heap = scratch.heap;
  while (!heap.empty()) {
    const Scratch::Branch branch = heap.front();
    std::pop_heap(heap.begin(), heap.end(), FartherBranch());
    heap.pop_back();
    if (checkCount >= checks && found) break;
    searchFrom(branch.node, branch.mindist, query, checks, checkCount, best, found, scratch);
  }
  return best;
}

void KdForest::searchFrom(int node, float mindist, const float* query, int checks, int& checkCount,
                          Neighbour& best, bool& found, Scratch& scratch) const {
  const auto worst = [&] { return found ? best.squaredDistance : std::numeric_limits<float>::max(); };
  for (;;) {
    if (worst() < mindist) return;
    const Node& at = nodes[size_t(node)];
    if (at.child1 < 0) {
      const int index = at.feature;
      if (scratch.checked[size_t(index)] || (checkCount >= checks && found)) return;
      scratch.checked[size_t(index)] = 1;
      ++checkCount;
      const float distance = squaredDistance(data.ptr<float>(index), query, data.cols);
      // As the index's set of one: a nearer row replaces the best, and a
      // distance that compares with nothing (not a number) neither replaces
      // nor is replaced.
      if (distance >= worst()) return;
      if (found && (std::isnan(distance) || std::isnan(best.squaredDistance))) return;
      best = Neighbour{index, distance};
      found = true;
      return;
    }
    const float value = query[at.feature];
    const float difference = value - at.value;
    const int nearer = difference < 0 ? at.child1 : at.child2;
    const int farther = difference < 0 ? at.child2 : at.child1;
    const float farDistance = mindist + (value - at.value) * (value - at.value);
    // The index's heap of branches, made for the search, holds as many as
    // there are rows and drops the rest. (A heap kept by the index for its
    // thread keeps the room of that thread's largest search, so that the
    // index's own results depend on what the thread searched before.)
    if ((farDistance < worst() || !found) && scratch.heap.size() < size_t(data.rows)) {
      scratch.heap.push_back(Scratch::Branch{farther, farDistance});
      std::push_heap(scratch.heap.begin(), scratch.heap.end(), FartherBranch());
    }
    node = nearer;
  }
}
