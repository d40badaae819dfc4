/*
 * Runs tasks on a WorkerThread and checks what a caller may rely on: wait returns once the started
 * task is done and rethrows what it threw, and the destructor lets a running task finish.
 */
#include "base/worker_thread.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(WorkerThread, RunsEveryTaskOnTheSameThreadAndWaitSeesItsWork) {
  WorkerThread worker;
  // Neither variable needs a lock: this thread reads them only after wait has returned, before the
  // next start.
  std::vector<std::thread::id> ranOn;
  int done = 0;
  for (int k = 0; k < 50; ++k) {
    worker.start([&] {
      ranOn.push_back(std::this_thread::get_id());
      ++done;
    });
    worker.wait();
    ASSERT_EQ(done, k + 1);
  }
  EXPECT_NE(ranOn.front(), std::this_thread::get_id());
  for (const auto& id : ranOn) EXPECT_EQ(id, ranOn.front());
}

TEST(WorkerThread, ATaskThatThrowsIsReportedByWaitAndTheWorkerGoesOn) {
  WorkerThread worker;
  worker.start([] { throw std::runtime_error("bad frame"); });
  EXPECT_THROW(worker.wait(), std::runtime_error);
  bool ran = false;
  worker.start([&] { ran = true; });
  EXPECT_NO_THROW(worker.wait());
  EXPECT_TRUE(ran);
}

TEST(WorkerThread, EndsOnlyAfterTheTaskUnderWay) {
  std::atomic<bool> finished{false};
  {
    WorkerThread worker;
    worker.start([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      finished = true;
    });
  }
  EXPECT_TRUE(finished);
  WorkerThread neverUsed;  // no thread to end
}

}  // namespace
