/*
 * Fits beta densities to a sample's mean and variance and gives the log of their normaliser.
 */
#include "hmm/beta_moments.h"

#include <cmath>

namespace {
constexpr double maxParameterSum = 150.0;
}

std::optional<std::pair<double, double>> betaFromMoments(double mean, double variance, bool correctSlot) {
  const double spread = mean * (1.0 - mean);
  // Mean 0.75 with variance 0.0375 gives 0.1875 / 0.0375 - 1 = 4, hence a = 3 and b = 1.
  const double c = spread / variance - 1.0;
  const double a = mean * c;
  const double b = (1.0 - mean) * c;
  const bool leansRightWay = correctSlot ? a >= b : a <= b;
  const bool plausible = leansRightWay && a >= 1.0 && b >= 1.0 && a + b < maxParameterSum &&
                         std::isfinite(a) && std::isfinite(b) && spread > variance;
  if (!plausible) return std::nullopt;
  return std::make_pair(a, b);
}

double logBetaFunction(double a, double b) {
  int sign = 0;
  return lgamma_r(a, &sign) + lgamma_r(b, &sign) - lgamma_r(a + b, &sign);
}
