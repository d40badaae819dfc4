// A short run of the whole tracker, twice: the worker thread and the
// detector's threads must not make the result depend on timing. The thread
// sanitizer build runs this one.
#include <gtest/gtest.h>

#include "e2e_support.h"

namespace {

TEST(TrackerRepeatability, TwoRunsGiveIdenticalOutputAndLog) {
  ExchangeFolder dir;
  ASSERT_FALSE(prepareSyntheticSequence(dir, 10, 5, 2).empty());

  std::string err = runIn(dir, TRACKER_BINARY);
  EXPECT_EQ(err.find("exit status"), std::string::npos) << err;
  const std::string output = dir.read("output.txt"), log = dir.read("stdout.txt");
  EXPECT_EQ(dir.outputLines().size(), 10u);
  EXPECT_NE(log.find("Current HMM state : "), std::string::npos);

  err = runIn(dir, TRACKER_BINARY);
  EXPECT_EQ(err.find("exit status"), std::string::npos) << err;
  EXPECT_EQ(dir.read("output.txt"), output);
  EXPECT_EQ(dir.read("stdout.txt"), log);
}

}  // namespace
