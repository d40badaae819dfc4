#include "hmm/slot_density.h"

#include <algorithm>
#include <cmath>

#include "hmm/beta_moments.h"

namespace {

// Values are kept off the beta density's poles.
constexpr double edge = 1e-3;
// The fitted spread never collapses below this, so that a run of near-equal
// values cannot make every other value impossible.
constexpr double minSpread = 0.02;

}  // namespace

SlotDensity::SlotDensity(const DensityPrior& prior) : prior(prior) { refit(); }

double SlotDensity::density(double x) const {
  if (!(x > zeroLevel)) return pZero;
  const double v = std::clamp(x, edge, 1.0 - edge);
  return (1.0 - pZero) * std::exp((a - 1.0) * std::log(v) + (b - 1.0) * std::log(1.0 - v) - logNormaliser);
}

void SlotDensity::learn(double x, double w) {
  if (!(w > 0.0) || !std::isfinite(x)) return;
  weight += w;
  if (!(x > zeroLevel)) {
    zeroWeight += w;
  } else {
    const double v = std::min(x, 1.0);
    sum += w * v;
    squares += w * v * v;
  }
  refit();
}

void SlotDensity::refit() {
  // The prior counts as `weight` frames: its share of zeros among them, and
  // its mean and spread among the others.
  pZero = (prior.zeroShare * prior.weight + zeroWeight) / (prior.weight + weight);
  const double priorValues = prior.weight * (1.0 - prior.zeroShare);
  const double values = priorValues + (weight - zeroWeight);
  const double mean = (priorValues * prior.mean + sum) / values;
  const double second =
      (priorValues * (prior.spread * prior.spread + prior.mean * prior.mean) + squares) / values;
  const double spreadOfMean = mean * (1.0 - mean);
  const double variance =
      std::clamp(second - mean * mean, minSpread * minSpread, 0.95 * spreadOfMean);
  const double c = spreadOfMean / variance - 1.0;
  a = std::max(mean * c, edge);
  b = std::max((1.0 - mean) * c, edge);
  logNormaliser = logBetaFunction(a, b);
}
