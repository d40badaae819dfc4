/*
 * Hands one task at a time to a kept thread. The busy flag, guarded by the mutex, ties the sides
 * together: start raises it, the loop lowers it after the task returns or throws, and wait sleeps
 * until then.
 */
#include "base/worker_thread.h"

#include <utility>

WorkerThread::~WorkerThread() {
  if (!thread.joinable()) return;
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return !busy; });
    quitting = true;
  }
  changed.notify_all();
  thread.join();
}

void WorkerThread::start(std::function<void()> next) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    task = std::move(next);
    failure = nullptr;
    busy = true;
  }
  if (!thread.joinable()) thread = std::thread(&WorkerThread::loop, this);
  changed.notify_all();
}

void WorkerThread::wait() {
  std::unique_lock<std::mutex> lock(mutex);
  changed.wait(lock, [this] { return !busy; });
  // The exchange clears the failure, so a second wait does not throw it again.
  if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
}

void WorkerThread::loop() {
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    changed.wait(lock, [this] { return busy || quitting; });
    if (!busy) return;
    std::function<void()> current = std::move(task);
    lock.unlock();
    std::exception_ptr thrown;
    try {
      current();
    } catch (...) {
      thrown = std::current_exception();
    }
    // Held until the next wait, so the task's captures are destroyed before the owner can go on.
    lock.lock();
    failure = thrown;
    busy = false;
    changed.notify_all();
  }
}
