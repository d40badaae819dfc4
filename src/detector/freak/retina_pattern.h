#pragma once

#include <utility>
#include <vector>

// The retina-like sampling pattern of the FREAK descriptor: receptive fields
// on concentric rings whose radius and size shrink towards the centre, so the
// periphery is sampled coarsely and the centre finely.
struct ReceptiveField {
  // Centre and Gaussian standard deviation, in units of the outermost ring's
  // radius.
  double x = 0;
  double y = 0;
  double sigma = 0;
};

// 7 rings of 6 fields, outermost first, then the centre field: 43 fields.
std::vector<ReceptiveField> retinaFields();

// The field pairs whose means are compared, one bit each: `count` distinct
// pairs (all of them if there are fewer), chosen to give weakly correlated
// bits.
std::vector<std::pair<int, int>> comparisonPairs(const std::vector<ReceptiveField>& fields,
                                                 int count);
