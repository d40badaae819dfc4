/*
 * Compares the generator draw by draw with the C library's rand(), unseeded and after srand, and
 * checks how seeding and copying affect the sequence. The literal values are those of glibc, so
 * the tests need its rand().
 */
#include "fot/rand_generator.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

TEST(RandGenerator, StartsWithTheUnseededLibraryValues) {
  RandGenerator random;
  EXPECT_EQ(random.next(), 1804289383);
  EXPECT_EQ(random.next(), 846930886);
  EXPECT_EQ(random.next(), 1681692777);
}

// This executable calls rand() nowhere else, so the process's sequence is fresh.
TEST(RandGenerator, FollowsRandOfAFreshProcess) {
  RandGenerator random;
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(random.next(), std::rand()) << "draw " << i;
}

// srand restarts the process's sequence: each seed's draws are the library's.
TEST(RandGenerator, FollowsRandAfterSrand) {
  // In glibc seed 0 gives the same sequence as seed 1; 2147483647 is the largest int32_t.
  for (int32_t seed : {0, 1, 2, 17, 123456789, 2147483646, 2147483647}) {
    std::srand(unsigned(seed));
    RandGenerator random(seed);
    EXPECT_EQ(random.seed(), seed);
    for (int i = 0; i < 1000; ++i)
      ASSERT_EQ(random.next(), std::rand()) << "seed " << seed << ", draw " << i;
  }
}

TEST(RandGenerator, AnotherSeedStartsAfreshTheSameGoesOn) {
  RandGenerator random(2);
  const int first = random.next();
  // Passing the seed already in use must not restart the sequence: a restart would return first
  // again.
  random.useSeed(2);
  EXPECT_NE(random.next(), first);
  random.useSeed(1);
  EXPECT_EQ(random.next(), 1804289383);
}

TEST(RandGenerator, CopiesContinueIndependently) {
  RandGenerator a;
  a.next();
  RandGenerator b = a;
  const int fromA = a.next();
  EXPECT_EQ(b.next(), fromA);
}

}  // namespace
