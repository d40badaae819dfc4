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

// Coarse to fine: pairs ordered by the distance between their two fields,
// farthest first (ties by field indices), and the first `count` kept. The far
// pairs compare large peripheral fields and are robust to noise and small
// misplacements; the very closest pairs of the finest fields are the ones
// dropped.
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
  std::vector<std::pair<int, int>> pairs;
  for (int k = 0; k < count && k < static_cast<int>(candidates.size()); ++k) {
    pairs.emplace_back(candidates[k].first, candidates[k].second);
  }
  return pairs;
}
