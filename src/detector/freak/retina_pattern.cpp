#include "detector/freak/retina_pattern.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

constexpr int ringCount = 7;
constexpr int fieldsPerRing = 6;
// Each ring is 1/sqrt(2) times the next outer one, so the innermost ring lies
// at 1/8 of the outer radius.
const double ringRatio = std::sqrt(0.5);
// Fields overlap their neighbours on the ring (spaced one radius apart on a
// hexagon) and those of the adjacent rings, as retinal receptive fields do.
constexpr double sigmaPerRadius = 0.5;

}  // namespace

std::vector<ReceptiveField> retinaFields() {
  const double pi = std::acos(-1.0);
  std::vector<ReceptiveField> fields;
  double radius = 1.0;
  for (int ring = 0; ring < ringCount; ++ring) {
    // Every other ring is turned by half a step so that its fields fill the
    // gaps of its neighbours.
    const double offset = (ring % 2) * pi / fieldsPerRing;
    for (int k = 0; k < fieldsPerRing; ++k) {
      const double angle = offset + 2 * pi * k / fieldsPerRing;
      fields.push_back({radius * std::cos(angle), radius * std::sin(angle), radius * sigmaPerRadius});
    }
    radius *= ringRatio;
  }
  // The centre field is as fine as the innermost ring.
  fields.push_back({0.0, 0.0, fields.back().sigma});
  return fields;
}

namespace {

// Model of the image around a keypoint, for choosing the comparisons: a
// stationary Gaussian random field whose covariance is a mixture, uniform in
// log scale, of Gaussians of scale l (the scale-free spectrum of natural
// images), from about a pixel of the smallest pattern to past the outer ring.
// The mean of a Gaussian field of deviation s_i at c_i is then Gaussian too,
// and cov(m_i, m_j) = sum over l of l^2 / (l^2 + t) exp(-|c_i - c_j|^2 / (2 (l^2 + t))),
// t = s_i^2 + s_j^2.
constexpr double smallestImageScale = 1.0 / 11.0;
constexpr double largestImageScale = 4.0;
constexpr int imageScalesPerOctave = 4;

// Row-major n x n.
std::vector<double> fieldMeanCovariance(const std::vector<ReceptiveField>& fields) {
  const int n = static_cast<int>(fields.size());
  const int scaleCount =
      static_cast<int>(std::ceil(imageScalesPerOctave * std::log2(largestImageScale / smallestImageScale))) + 1;
  std::vector<double> squaredScales;
  for (int k = 0; k < scaleCount; ++k) {
    const double l = smallestImageScale * std::pow(2.0, static_cast<double>(k) / imageScalesPerOctave);
    squaredScales.push_back(l * l);
  }
  std::vector<double> covariance(n * n, 0.0);
  for (int i = 0; i < n; ++i) {
    for (int j = i; j < n; ++j) {
      const double dx = fields[i].x - fields[j].x;
      const double dy = fields[i].y - fields[j].y;
      const double t = fields[i].sigma * fields[i].sigma + fields[j].sigma * fields[j].sigma;
      double sum = 0;
      for (double l2 : squaredScales) sum += l2 / (l2 + t) * std::exp(-(dx * dx + dy * dy) / (2 * (l2 + t)));
      covariance[i * n + j] = covariance[j * n + i] = sum;
    }
  }
  return covariance;
}

}  // namespace

// Decorrelated pairs. The Hamming distance between unrelated descriptors has
// the variance (number of bits + sum over pairs of distinct bits of their
// squared correlations)/4, so strongly correlated bits make a chance match
// hard to tell from a true one. As in the published FREAK selection, pairs
// are chosen greedily so that they correlate weakly with those already kept,
// but by that sum itself: each step keeps the candidate whose squared
// correlations with the kept pairs add up least (a bound on each single
// correlation, raised until enough pairs pass, leaves the sum higher on real
// frames). The correlations come from the image model above instead of
// training keypoints, so the choice depends on the pattern alone: under the
// model each difference m_i - m_j is Gaussian with mean zero, every bit is 1
// half of the time, and bits whose differences correlate by r correlate by
// (2/pi) asin(r), nearly proportional to r for the weak correlations sought;
// the sums are taken over r^2, which picks the same kind of set without the
// arc sines' cost. Candidates are visited coarse first, by the distance
// between their two fields, farthest first (ties by field indices), as the
// published coarse-to-fine cascade suggests; that order starts the selection
// and breaks its ties.
std::vector<std::pair<int, int>> comparisonPairs(const std::vector<ReceptiveField>& fields,
                                                 int count) {
  struct Candidate {
    long long distance;
    int first;
    int second;
  };
  std::vector<Candidate> candidates;
  const int n = static_cast<int>(fields.size());
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      // Quantised so that distances equal by symmetry tie exactly whatever
      // the rounding of the maths library, and the indices decide.
      const double distance = std::hypot(fields[i].x - fields[j].x, fields[i].y - fields[j].y);
      candidates.push_back({std::llround(distance * 1e9), i, j});
    }
  }
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return std::tie(b.distance, a.first, a.second) < std::tie(a.distance, b.first, b.second);
  });

  const std::vector<double> c = fieldMeanCovariance(fields);
  const auto cov = [&](int i, int j) { return c[i * n + j]; };
  const int total = static_cast<int>(candidates.size());
  std::vector<double> deviation(total);
  for (int a = 0; a < total; ++a) {
    const Candidate& p = candidates[a];
    deviation[a] = std::sqrt(cov(p.first, p.first) - 2 * cov(p.first, p.second) + cov(p.second, p.second));
  }
  // Sums equal by symmetry may differ in their last bits; within this margin
  // the coarse-first order decides.
  constexpr double tie = 1e-9;

  std::vector<double> load(total, 0.0);
  std::vector<char> kept(total, 0);
  std::vector<std::pair<int, int>> pairs;
  int next = 0;
  while (static_cast<int>(pairs.size()) < std::min(count, total)) {
    kept[next] = 1;
    const Candidate& q = candidates[next];
    pairs.emplace_back(q.first, q.second);
    int best = -1;
    for (int a = 0; a < total; ++a) {
      if (kept[a]) continue;
      const Candidate& p = candidates[a];
      const double covariance =
          cov(p.first, q.first) - cov(p.first, q.second) - cov(p.second, q.first) + cov(p.second, q.second);
      const double r = covariance / (deviation[a] * deviation[next]);
      load[a] += r * r;
      if (best < 0 || load[a] < load[best] - tie) best = a;
    }
    next = best;
  }
  return pairs;
}
