#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// What a pixel of one colour bin gives the mean shift: the window's and the
// object's values of the bin, the pixel's weight, and whether the background
// explains the bin better than the object.
struct BinWeight {
  double q = 0, f = 0, w = 0;
  bool backgroundLike = false;
};

// The weights of the bins met so far in one mean-shift iteration. Kept from
// iteration to iteration, so that none allocates or clears a table.
class BinWeights {
 public:
  // Forgets every bin; `bins` is how many the histograms have.
  void startIteration(std::size_t bins) {
    if (seen.size() < bins) {
      seen.resize(bins, 0u);
      weights.resize(bins);
    }
    if (++stamp == 0) {
      std::fill(seen.begin(), seen.end(), 0u);
      stamp = 1;
    }
  }
  // The weight of a bin met in this iteration, or null.
  const BinWeight* find(long bin) const {
    const std::size_t i = std::size_t(bin);
    return i < seen.size() && seen[i] == stamp ? &weights[i] : nullptr;
  }
  const BinWeight& keep(long bin, const BinWeight& weight) {
    const std::size_t i = std::size_t(bin);
    if (i >= seen.size()) {
      seen.resize(i + 1, 0u);
      weights.resize(i + 1);
    }
    seen[i] = stamp;
    weights[i] = weight;
    return weights[i];
  }

 private:
  std::vector<unsigned> seen;  // the iteration that last kept each bin
  std::vector<BinWeight> weights;
  unsigned stamp = 0;
};
