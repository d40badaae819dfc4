#include "fot/rand_generator.h"

namespace {
// The seeding runs the generator this many times per state word before use.
constexpr int kWarmUpRounds = 10;
}  // namespace

RandGenerator::RandGenerator(int32_t seed) : seed_(seed) {
  // Park-Miller minimal standard generator fills the state (Schrage's method
  // keeps 16807 * word inside 32 bits); as srand, it takes 0 for 1.
  int32_t word = seed == 0 ? 1 : seed;
  state_[0] = uint32_t(word);
  for (int i = 1; i < kDegree; ++i) {
    const int32_t hi = word / 127773;
    const int32_t lo = word % 127773;
    word = 16807 * lo - 2836 * hi;
    if (word < 0) word += 2147483647;
    state_[i] = uint32_t(word);
  }
  for (int i = 0; i < kDegree * kWarmUpRounds; ++i) next();
}

int RandGenerator::next() {
  state_[front_] += state_[rear_];
  const int result = int(state_[front_] >> 1);
  front_ = (front_ + 1) % kDegree;
  rear_ = (rear_ + 1) % kDegree;
  return result;
}
