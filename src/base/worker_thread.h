#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

// One thread kept for the life of its owner, running one task at a time:
// start() hands it a task and wait() returns once that task is done, as
// starting and joining a thread would. A thread made afresh for every frame
// leaves memory behind in OpenCV's parallel back end for good, so a long run
// would grow without bound; a kept one pays that once.
class WorkerThread {
 public:
  WorkerThread() = default;
  // Waits for the task under way, then ends the thread.
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Runs `task` on the worker; the previous task must have been waited for.
  void start(std::function<void()> task);
  // Returns when the task is done; an exception it threw is thrown here.
  void wait();

 private:
  void loop();

  std::mutex mutex;
  std::condition_variable changed;
  std::function<void()> task;
  std::exception_ptr failure;
  bool busy = false;
  bool quitting = false;
  std::thread thread;  // started by the first task
};
