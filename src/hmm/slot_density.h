#pragma once

#include <utility>

// What is believed of one observation slot before any frame of the sequence
// is seen: the mean and spread of its values above 0, the share of frames
// that report 0 (no evidence at all: a confidence gated off, an empty
// histogram), and how many frames' worth of evidence that belief counts for.
struct DensityPrior {
  double mean = 0.5;
  double spread = 0.2;
  double zeroShare = 0.05;
  double weight = 20.0;
};

// The density of one slot's values for trackers in one condition (correct or
// wrong): a point mass at 0 and a beta density above it, both fitted to the
// values that labelled frames show under the prior's pseudo-observations.
// Fitting by moments keeps every update a handful of sums.
class SlotDensity {
 public:
  explicit SlotDensity(const DensityPrior& prior = {});

  // The density of a value in [0, 1]; values at or below zeroLevel take the
  // point mass.
  double density(double x) const;
  // Adds a value seen with the given weight (a frame's probability of the
  // condition) and refits.
  void learn(double x, double weight);

  std::pair<double, double> betaParameters() const { return {a, b}; }
  double zeroShare() const { return pZero; }

  static constexpr double zeroLevel = 1e-4;

 private:
  void refit();

  DensityPrior prior;
  // Of the values learnt: total weight, weight of the zeros, and the weighted
  // sum and sum of squares of the others.
  double weight = 0, zeroWeight = 0, sum = 0, squares = 0;
  double a = 1, b = 1, pZero = 0, logNormaliser = 0;
};
