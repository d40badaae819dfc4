#include "colortracker/histogram.h"

#include <algorithm>
#include <cmath>

Histogram::Histogram(int binsPerChannel, int valueRange)
    : binsPerChannel(binsPerChannel), valueRange(valueRange), binWidth(0), invBinWidth(0.0f) {}

size_t Histogram::binCount() const {
  if (binsPerChannel <= 0) return 0;
  const size_t n = size_t(binsPerChannel);
  return n * n * n;
}

void Histogram::insertValues(std::vector<int>& ch1, std::vector<int>& ch2, std::vector<int>& ch3,
                             std::vector<double>& weights) {
  prepareBins();
  const size_t n = std::min({ch1.size(), ch2.size(), ch3.size()});
  // Weights of another length than `ch1` are ignored and each triple counts 1.
  const bool weighted = weights.size() == ch1.size();
  for (size_t i = 0; i < n; ++i) add(ch1[i], ch2[i], ch3[i], weighted ? weights[i] : 1.0);
  normalize();
}

void Histogram::prepareBins() {
  if (data.size() < binCount()) data.resize(binCount(), 0.0);
  if (binsPerChannel > 0) binWidth = valueRange / binsPerChannel;
  invBinWidth = binWidth > 0 ? 1.0f / float(binWidth) : 0.0f;
}

namespace {

// Bins looked at together for a product that is not zero.
constexpr size_t kGroup = 8;

}  // namespace

double Histogram::computeSimilarity(Histogram* other) {
  if (!other) return 0.0;
  const size_t n = std::min(data.size(), other->data.size());
  const double* a = data.data();
  const double* b = other->data.data();
  // Most bins of one of the two are empty, and the square root of a zero
  // product adds nothing to the sum: groups of bins whose products are all
  // zero are passed over, the others added bin by bin in order.
  double sum = 0.0;
  size_t i = 0;
  for (; i + kGroup <= n; i += kGroup) {
    double products[kGroup];
    bool any = false;
    for (size_t k = 0; k < kGroup; ++k) {
      products[k] = a[i + k] * b[i + k];
      any |= products[k] != 0;
    }
    if (!any) continue;
    for (size_t k = 0; k < kGroup; ++k) sum += std::sqrt(products[k]);
  }
  for (; i < n; ++i) sum += std::sqrt(a[i] * b[i]);
  return sum;
}

void Histogram::clear() { std::fill(data.begin(), data.end(), 0.0); }

void Histogram::normalize() {
  double sum = 0.0;
  for (double v : data) sum += v;
  // A histogram without mass stays as it is instead of being divided by zero.
  if (!(sum > 0)) return;
  for (double& v : data) v /= sum;
}

void Histogram::multiplyByWeights(Histogram* weights) {
  if (!weights) return;
  const size_t n = std::min(data.size(), weights->data.size());
  for (size_t i = 0; i < n; ++i) data[i] *= weights->data[i];
  // Bins the weights do not cover keep their value, as if weighted 1.
  normalize();
}

double Histogram::getMin() {
  // Starting from 1 makes an empty histogram give 1.
  double smallest = 1.0;
  for (double v : data)
    if (v != 0 && v < smallest) smallest = v;
  return smallest;
}

// Rare bins weigh most: with `w` 0.1, bins of 0.1, 0.4 and 0 become 1, 0.25 and 1.
void Histogram::transformByWeight(double w) {
  for (double& v : data) {
    if (v > 0) {
      const double weight = w / v;
      v = weight > 1.0 ? 1.0 : weight;
    } else {
      v = 1.0;
    }
  }
}

void Histogram::transformToWeights() { transformByWeight(getMin()); }

// Blending two histograms that each sum to 1 keeps the sum at 1; differing sizes change nothing.
void Histogram::addExpHist(double alpha, const Histogram& other) {
  if (data.size() != other.data.size() || data.empty()) return;
  for (size_t i = 0; i < data.size(); ++i) data[i] = data[i] * (1.0 - alpha) + other.data[i] * alpha;
}
