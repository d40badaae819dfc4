#pragma once

#include <optional>
#include <utility>

// Beta parameters (a, b) with the given mean and variance (method of moments),
// or nothing when they are implausible for the slot: a correct tracker's
// values must lean towards 1 (a >= b), a wrong one's towards 0 (a <= b), both
// parameters must be finite and at least 1, and their sum below the cap that
// keeps a density from collapsing onto a handful of frames.
std::optional<std::pair<double, double>> betaFromMoments(double mean, double variance, bool correctSlot);

// The log of the beta function B(a, b), the normaliser of a beta density.
// Through lgamma_r: lgamma writes the sign to a global that two trackers on
// two threads would share.
double logBetaFunction(double a, double b);
