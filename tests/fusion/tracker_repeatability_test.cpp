// A short run of the whole tracker on one core, on two and on all of them: the
// worker thread, the detector's threads and OpenCV's parallel loops must not
// make the result depend on timing or on how many cores there are. The thread
// sanitizer build runs this one.
#include <sched.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e_support.h"

namespace {

// The processors this process may run on, in order.
std::vector<int> allowedCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  return cpus;
}

// The tracker pinned to the first `count` allowed processors; all of them
// for 0.
std::string pinnedTracker(const std::vector<int>& cpus, size_t count) {
  if (count == 0 || count >= cpus.size()) return TRACKER_BINARY;
  std::string list;
  for (size_t i = 0; i < count; ++i) list += (i ? "," : "") + std::to_string(cpus[i]);
  return "taskset -c " + list + " " + TRACKER_BINARY;
}

TEST(TrackerRepeatability, OneTwoAndAllCoresGiveIdenticalOutputAndLog) {
  ExchangeFolder dir;
  ASSERT_FALSE(prepareSyntheticSequence(dir, 10, 5, 2).empty());
  const std::vector<int> cpus = allowedCpus();
  ASSERT_FALSE(cpus.empty());

  std::string err = runIn(dir, TRACKER_BINARY);
  EXPECT_EQ(err.find("exit status"), std::string::npos) << err;
  const std::string output = dir.read("output.txt"), log = dir.read("stdout.txt");
  EXPECT_EQ(dir.outputLines().size(), 10u);
  EXPECT_NE(log.find("Current HMM state : "), std::string::npos);

  for (size_t count : {size_t(1), size_t(2), size_t(0)}) {
    const std::string command = pinnedTracker(cpus, count);
    err = runIn(dir, command);
    EXPECT_EQ(err.find("exit status"), std::string::npos) << command << ": " << err;
    EXPECT_EQ(dir.read("output.txt"), output) << command;
    EXPECT_EQ(dir.read("stdout.txt"), log) << command;
  }
}

}  // namespace
