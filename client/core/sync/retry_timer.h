#pragma once
// The timer of the automatic sync retry: at most one pending task, replaced by each new
// schedule. The program uses a thread of its own; tests fire it by hand.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace vantrel {

class RetryTimer {
 public:
  virtual ~RetryTimer() = default;
  // Runs `task` after `delayMillis`, replacing any pending task.
  virtual void schedule(int64_t delayMillis, std::function<void()> task) = 0;
  virtual void cancel() = 0;
};

// Waits on a thread of its own. The task runs on that thread.
class ThreadRetryTimer final : public RetryTimer {
 public:
  ThreadRetryTimer();
  ~ThreadRetryTimer() override;
  void schedule(int64_t delayMillis, std::function<void()> task) override;
  void cancel() override;

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> task_;
  std::chrono::steady_clock::time_point due_;
  bool stopping_ = false;
  std::thread thread_;
};

// Keeps the pending task and its delay until a test fires it.
class ManualRetryTimerForTest final : public RetryTimer {
 public:
  void schedule(int64_t delayMillis, std::function<void()> task) override;
  void cancel() override;
  // The delay of the pending task, if any.
  std::optional<int64_t> pendingDelay() const;
  // Runs the pending task (which may schedule the next one). False when none is pending.
  bool fire();

 private:
  mutable std::mutex mutex_;
  std::function<void()> task_;
  std::optional<int64_t> delay_;
};

}  // namespace vantrel
