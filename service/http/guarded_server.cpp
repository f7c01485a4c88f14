#include "http/guarded_server.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vantrel::service {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// After a refused request, how long and how much of what the client still sends is read and
// dropped, so that it reaches the point of reading the answer.
constexpr milliseconds kDrainTime{3'000};
constexpr size_t kDrainBytes = 32u << 20;
// An idle connection is looked at this often, so that a stopping server does not wait for
// every kept-alive connection's time-out.
constexpr milliseconds kIdleSlice{100};

// Waits until the socket is ready for `events`, at most `timeout`.
bool waitFor(int sock, short events, milliseconds timeout) {
  pollfd entry{sock, events, 0};
  const auto until = Clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now());
    const int ready = ::poll(&entry, 1, int(std::max<int64_t>(left.count(), 0)));
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0;
  }
}

void addressOf(int sock, bool peer, std::string& ip, int& port) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  auto* raw = reinterpret_cast<sockaddr*>(&address);
  if ((peer ? ::getpeername(sock, raw, &length) : ::getsockname(sock, raw, &length)) != 0) return;
  char host[NI_MAXHOST];
  char service[NI_MAXSERV];
  if (::getnameinfo(raw, length, host, sizeof host, service, sizeof service,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return;
  ip = host;
  port = std::atoi(service);
}

class GuardedStream final : public httplib::Stream {
 public:
  GuardedStream(int sock, const ConnectionLimits& limits) : sock_(sock), limits_(limits) {}

  // Waits for the next request's first byte, at most the keep-alive time-out; false when none
  // comes or `stopping` says the server stops.
  template <typename Stopping>
  bool awaitRequest(Stopping stopping) {
    if (begin_ < end_) return true;
    const auto until = Clock::now() + limits_.keepAliveTimeout;
    while (!stopping()) {
      const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now());
      if (left.count() <= 0) return false;
      if (waitFor(sock_, POLLIN, std::min(left, kIdleSlice))) return true;
    }
    return false;
  }

  void startRequest() {
    deadline_ = Clock::now() + limits_.headDeadline;
    budget_ = limits_.maxHeadBytes;
    inBody_ = false;
    bodyExceeded_ = false;
  }

  void allowBody(size_t bytes) {
    inBody_ = true;
    budget_ = bytes;
    deadline_ = Clock::now() + limits_.headDeadline +
                milliseconds(bytes * 1000 / std::max<size_t>(limits_.minBodyBytesPerSecond, 1));
  }

  bool bodyExceeded() const { return bodyExceeded_; }
  bool mustClose() const { return mustClose_; }
  void closeAfterAnswer() {
    mustClose_ = true;
    drain_ = true;
  }

  bool is_readable() const override {
    return begin_ < end_ || waitFor(sock_, POLLIN, limits_.readTimeout);
  }
  bool is_writable() const override { return waitFor(sock_, POLLOUT, limits_.writeTimeout); }

  ssize_t read(char* out, size_t size) override {
    if (size == 0) return 0;
    if (budget_ == 0) {
      // More than allowed: the rest is not read, and the connection cannot carry another
      // request.
      if (inBody_) {
        bodyExceeded_ = true;
        closeAfterAnswer();
      }
      mustClose_ = true;
      return -1;
    }
    size = std::min(size, budget_);
    if (begin_ == end_) {
      const auto left = std::chrono::duration_cast<milliseconds>(deadline_ - Clock::now());
      if (left.count() <= 0 || !waitFor(sock_, POLLIN, std::min(left, limits_.readTimeout))) {
        mustClose_ = true;
        return -1;
      }
      ssize_t received;
      do {
        received = ::recv(sock_, buffer_, sizeof buffer_, 0);
      } while (received < 0 && errno == EINTR);
      if (received <= 0) {
        mustClose_ = true;
        return received;
      }
      begin_ = 0;
      end_ = size_t(received);
    }
    const size_t n = std::min(size, end_ - begin_);
    std::memcpy(out, buffer_ + begin_, n);
    begin_ += n;
    budget_ -= n;
    return ssize_t(n);
  }

  // Writes all of it, or fails: the library writes an answer's head in one call.
  ssize_t write(const char* data, size_t size) override {
    size_t sent = 0;
    while (sent < size) {
      if (!waitFor(sock_, POLLOUT, limits_.writeTimeout)) return -1;
      const ssize_t n = ::send(sock_, data + sent, size - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return -1;
      sent += size_t(n);
    }
    return ssize_t(size);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    addressOf(sock_, true, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    addressOf(sock_, false, ip, port);
  }
  socket_t socket() const override { return sock_; }

  void close() {
    if (drain_ && ::shutdown(sock_, SHUT_WR) == 0) {
      const auto until = Clock::now() + kDrainTime;
      size_t drained = 0;
      while (drained < kDrainBytes) {
        const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now());
        if (left.count() <= 0 || !waitFor(sock_, POLLIN, left)) break;
        const ssize_t n = ::recv(sock_, buffer_, sizeof buffer_, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        drained += size_t(n);
      }
    }
    ::shutdown(sock_, SHUT_RDWR);
    ::close(sock_);
  }

 private:
  int sock_;
  const ConnectionLimits& limits_;
  char buffer_[4096];
  size_t begin_ = 0;
  size_t end_ = 0;
  Clock::time_point deadline_;
  size_t budget_ = 0;
  bool inBody_ = false;
  bool bodyExceeded_ = false;
  bool mustClose_ = false;
  bool drain_ = false;
};

// The stream of the request this worker serves.
thread_local GuardedStream* current = nullptr;

time_t wholeSeconds(milliseconds duration) {
  return std::max<time_t>(1, time_t(duration.count() / 1000));
}

}  // namespace

GuardedServer::GuardedServer(ConnectionLimits limits) : limits_(limits) {
  new_task_queue = [workers = limits_.workers] { return new httplib::ThreadPool(workers); };
  // What the library still does itself: the sockets' own time-outs, and the Keep-Alive header.
  set_read_timeout(wholeSeconds(limits_.readTimeout));
  set_write_timeout(wholeSeconds(limits_.writeTimeout));
  set_keep_alive_timeout(wholeSeconds(limits_.keepAliveTimeout));
}

void GuardedServer::allowBody(size_t bytes) {
  if (current) current->allowBody(bytes);
}

bool GuardedServer::bodyExceeded() {
  return current && current->bodyExceeded();
}

void GuardedServer::closeAfterAnswer() {
  if (current) current->closeAfterAnswer();
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
  GuardedStream stream(sock, limits_);
  current = &stream;
  bool served = true;
  for (size_t left = keep_alive_max_count_; left > 0; --left) {
    if (!stream.awaitRequest([this] { return svr_sock_ == INVALID_SOCKET; })) break;
    stream.startRequest();
    bool closedByClient = false;
    served = process_request(stream, left == 1, closedByClient, [](httplib::Request&) {});
    if (!served || closedByClient || stream.mustClose()) break;
  }
  current = nullptr;
  stream.close();
  return served;
}

}  // namespace vantrel::service
