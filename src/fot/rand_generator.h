#pragma once

#include <cstdint>

// A private pseudo-random sequence identical to the one the C library's rand()
// gives after srand(seed) (glibc's additive feedback generator, degree 31);
// seed 1, the default, is that of a fresh process. Each user owns one, so its
// draws depend on nobody else's calls.
class RandGenerator {
 public:
  static constexpr int kMax = 2147483647;  // RAND_MAX of glibc

  explicit RandGenerator(int32_t seed = 1);

  // The next value in 0 ... kMax, as rand() would return it.
  int next();
  int32_t seed() const { return seed_; }
  // Another seed than the one held starts its sequence afresh; the same one
  // goes on with the draws.
  void useSeed(int32_t seed) {
    if (seed != seed_) *this = RandGenerator(seed);
  }

 private:
  int32_t seed_;
  static constexpr int kDegree = 31;
  static constexpr int kSeparation = 3;

  uint32_t state_[kDegree];
  int front_ = kSeparation;
  int rear_ = 0;
};
