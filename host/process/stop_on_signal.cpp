/*
 * Turns SIGINT and SIGTERM into an ordinary function call. install() makes a non-blocking pipe,
 * sets a handler that writes one byte to it, and blocks both signals in the calling thread. Each
 * StopOnSignal starts a thread that unblocks them, waits for a byte, and calls `stop` unless the
 * destructor wrote the byte first.
 */
#include "process/stop_on_signal.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace vantrel {
namespace {

int readFd = -1;
int writeFd = -1;

sigset_t stopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

// Runs in signal context, so it only calls write() and restores errno for the interrupted code.
void wakeOnSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const auto written = write(writeFd, &byte, 1);
  errno = saved;
}

}  // namespace

void StopOnSignal::install() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::perror("vantrel : pipe");
    std::exit(1);
  }
  readFd = fds[0];
  writeFd = fds[1];
  struct sigaction action {};
  action.sa_handler = wakeOnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigset_t signals = stopSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

StopOnSignal::StopOnSignal(std::function<void()> stop) {
  thread_ = std::thread([this, stop = std::move(stop)] {
    sigset_t signals = stopSignals();
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    pollfd wake{readFd, POLLIN, 0};
    while (poll(&wake, 1, -1) < 0 && errno == EINTR) {
    }
    char byte = 0;
    // Drains the pending bytes; the read end is non-blocking, so the loop ends once the pipe is
    // empty.
    while (read(readFd, &byte, 1) == 1) {
    }
    if (!finished_) stop();
  });
}

StopOnSignal::~StopOnSignal() {
  finished_ = true;
  const char byte = 0;
  [[maybe_unused]] const auto written = write(writeFd, &byte, 1);
  thread_.join();
}

}  // namespace vantrel
