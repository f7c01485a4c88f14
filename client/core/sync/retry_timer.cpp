/*
 * ThreadRetryTimer holds one task and its due time under a mutex. schedule and cancel change them
 * and wake the worker thread, which waits for the due time and then runs the task with the lock
 * released. ManualRetryTimerForTest keeps the same single slot for a test to fire.
 */
#include "sync/retry_timer.h"

namespace vantrel {

// thread_ is the last member, so the mutex, the condition and the flags exist before run starts.
ThreadRetryTimer::ThreadRetryTimer() : thread_([this] { run(); }) {}

ThreadRetryTimer::~ThreadRetryTimer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void ThreadRetryTimer::schedule(int64_t delayMillis, std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    task_ = std::move(task);
    due_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMillis);
  }
  changed_.notify_all();
}

void ThreadRetryTimer::cancel() {
  {
    std::lock_guard lock(mutex_);
    task_ = nullptr;
  }
  changed_.notify_all();
}

void ThreadRetryTimer::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (!task_) {
      changed_.wait(lock);
      continue;
    }
    // A wake before the due time loops back to wait on the current due_. After a timeout, the task
    // must still be there (not cancelled) and due (not moved later).
    if (changed_.wait_until(lock, due_) == std::cv_status::timeout && task_ &&
        std::chrono::steady_clock::now() >= due_) {
      auto task = std::move(task_);
      task_ = nullptr;
      // Unlocked while the task runs, so the task may call schedule without deadlocking.
      lock.unlock();
      task();
      lock.lock();
    }
  }
}

void ManualRetryTimerForTest::schedule(int64_t delayMillis, std::function<void()> task) {
  std::lock_guard lock(mutex_);
  task_ = std::move(task);
  delay_ = delayMillis;
}

void ManualRetryTimerForTest::cancel() {
  std::lock_guard lock(mutex_);
  task_ = nullptr;
  delay_.reset();
}

std::optional<int64_t> ManualRetryTimerForTest::pendingDelay() const {
  std::lock_guard lock(mutex_);
  return delay_;
}

bool ManualRetryTimerForTest::fire() {
  std::function<void()> task;
  {
    std::lock_guard lock(mutex_);
    if (!task_) return false;
    // Taken out and cleared before running, so a task that schedules the next one leaves that one
    // pending.
    task = std::move(task_);
    task_ = nullptr;
    delay_.reset();
  }
  task();
  return true;
}

}  // namespace vantrel
