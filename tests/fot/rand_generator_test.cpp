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

TEST(RandGenerator, CopiesContinueIndependently) {
  RandGenerator a;
  a.next();
  RandGenerator b = a;
  const int fromA = a.next();
  EXPECT_EQ(b.next(), fromA);
}

}  // namespace
