#pragma once
// Calls `stop` on SIGINT or SIGTERM (stop the server, or quit the window), as ordinary code on
// a thread of its own rather than in a signal handler.
//
// The signals cannot simply be blocked everywhere and taken with sigwait: libraries loaded with
// the window toolkit start threads before main runs, with the signals unblocked, and the kernel
// would hand a signal to one of them and end the program. So a handler, wherever it runs, only
// writes a byte to a pipe that this thread reads. The program's own threads keep the signals
// blocked (install() blocks them in main, before any of them starts); this thread unblocks
// them, so that a signal is delivered even when no other thread accepts it.

#include <atomic>
#include <functional>
#include <thread>

namespace vantrel {

class StopOnSignal {
 public:
  // Once, in main, before any thread of the program starts. Exits the program when the pipe
  // cannot be made.
  static void install();

  explicit StopOnSignal(std::function<void()> stop);
  // Call once what `stop` ends has returned. Without a signal (window closed, or a loop
  // failed), the waiting thread then returns without stopping anything.
  ~StopOnSignal();
  StopOnSignal(const StopOnSignal&) = delete;
  StopOnSignal& operator=(const StopOnSignal&) = delete;

 private:
  std::atomic<bool> finished_ = false;
  std::thread thread_;
};

}  // namespace vantrel
