#pragma once
// One thread that runs queued jobs in order, away from the requests that queue them: a
// request answers at once, in the same time whatever its job will have to do.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vantrel {

class BackgroundWorker {
 public:
  // At most `maxPending` jobs wait at once.
  explicit BackgroundWorker(size_t maxPending) : maxPending_(maxPending) {}
  // Runs the jobs still queued, then joins the thread.
  ~BackgroundWorker();
  BackgroundWorker(const BackgroundWorker&) = delete;
  BackgroundWorker& operator=(const BackgroundWorker&) = delete;

  // Queues `job`; false (and nothing queued) when `maxPending` jobs already wait. The thread
  // starts on the first job. A job must not throw. Thread-safe.
  bool post(std::function<void()> job);
  // Returns once every job queued so far has run; for tests.
  void waitUntilIdleForTest();

 private:
  void run();

  const size_t maxPending_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  bool running_ = false;  // a job is under way
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace vantrel
