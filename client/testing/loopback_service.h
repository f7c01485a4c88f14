#pragma once
// For tests of the service client and of what stands on it: the real service on a loopback
// port, a transport that records what is sent, and a raw HTTP server that answers exactly the
// bytes a test gives it (for answers the real service never sends). Test executables only:
// the first links the service library.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "api/http_transport.h"
#include "api/transport.h"
#include "http/http_server.h"
#include "service.h"
#include "support/clock.h"
#include "support/random.h"

namespace vantrel {

// A vantrel-server in this process on 127.0.0.1 and a free port, on a fresh data folder
// removed afterwards.
class LoopbackServiceForTest {
 public:
  LoopbackServiceForTest() {
    static int counter = 0;
    folder_ = std::filesystem::temp_directory_path() /
              ("vantrel-api-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    std::filesystem::remove_all(folder_);
    service::Config config;
    config.dataDir = folder_;
    config.passwordIterations = 1000;  // the stored count is what verification uses
    service_ = service::Service::open(config, clock_, random_);
    http_ = std::make_unique<service::HttpServer>(*service_);
    port_ = http_->bind("127.0.0.1", 0);
    if (port_ <= 0) throw std::runtime_error("no loopback port for the service");
    thread_ = std::thread([this] { http_->serve(); });
    // The socket already listens: this first request waits until the server serves, so that
    // stop() cannot come before it starts.
    HttpTransport probe;
    probe.send({"GET", baseUrl() + "/api/vantrel/v2/none", {}, ""});
  }
  ~LoopbackServiceForTest() {
    http_->stop();
    thread_.join();
    http_.reset();
    service_.reset();
    std::filesystem::remove_all(folder_);
  }

  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int port() const { return port_; }
  const std::filesystem::path& dataFolder() const { return folder_; }
  // The service itself, to register commands or import records before requests come.
  service::Service& service() { return *service_; }

 private:
  SystemClock clock_;
  SystemRandom random_;
  std::filesystem::path folder_;
  std::unique_ptr<service::Service> service_;
  std::unique_ptr<service::HttpServer> http_;
  std::thread thread_;
  int port_ = 0;
};

// Passes requests to another transport and keeps a copy of each; `beforeSend`, when set, runs
// before each request goes out (to change the world between two requests of one operation).
class RecordingTransportForTest final : public Transport {
 public:
  explicit RecordingTransportForTest(Transport& inner) : inner_(inner) {}

  HttpResponse send(const HttpRequest& request) override {
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    if (beforeSend) beforeSend(request);
    return inner_.send(request);
  }

  std::vector<HttpRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    requests_.clear();
  }

  std::function<void(const HttpRequest&)> beforeSend;

 private:
  Transport& inner_;
  mutable std::mutex mutex_;
  std::vector<HttpRequest> requests_;
};

// Answers every request on its own connection with the bytes `answer` returns for the request
// line ("GET /path?query HTTP/1.1"), then closes the connection. Serves one connection at a
// time on 127.0.0.1 and a free port.
class CannedHttpServerForTest {
 public:
  using Answer = std::function<std::string(const std::string& requestLine)>;

  explicit CannedHttpServerForTest(Answer answer) : answer_(std::move(answer)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("no loopback port for the canned server");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~CannedHttpServerForTest() {
    ::shutdown(listener_, SHUT_RDWR);  // wakes accept()
    thread_.join();
    ::close(listener_);
  }

  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // A complete answer: the status line as given (e.g. "HTTP/1.1 502 Bad Gateway"), the body,
  // its length, and the end of the connection.
  static std::string response(const std::string& statusLine, const std::string& body,
                              const std::string& contentType = "application/json") {
    return statusLine + "\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
  }

 private:
  void serve() {
    for (;;) {
      const int connection = ::accept(listener_, nullptr, nullptr);
      if (connection < 0) return;
      const std::string requestLine = readRequest(connection);
      const std::string bytes = answer_(requestLine);
      size_t sent = 0;
      while (sent < bytes.size()) {
        const ssize_t n = ::send(connection, bytes.data() + sent, bytes.size() - sent, 0);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      // The request was read to its end, so closing sends a plain end of stream.
      ::close(connection);
    }
  }

  // Reads the head and the body of one request; returns its first line.
  static std::string readRequest(int connection) {
    std::string data;
    char buffer[4096];
    size_t headEnd = std::string::npos;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
      const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) return data.substr(0, data.find("\r\n"));
      data.append(buffer, static_cast<size_t>(n));
    }
    size_t bodyLength = 0;
    std::string head = data.substr(0, headEnd);
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t field = head.find("\r\ncontent-length:");
    if (field != std::string::npos) bodyLength = std::stoul(head.substr(field + 17));
    while (data.size() < headEnd + 4 + bodyLength) {
      const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      data.append(buffer, static_cast<size_t>(n));
    }
    return data.substr(0, data.find("\r\n"));
  }

  Answer answer_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// A loopback port that is bound but does not listen: connections to it are refused.
class ClosedPortForTest {
 public:
  ClosedPortForTest() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("no loopback port to refuse connections");
    }
    port_ = ntohs(address.sin_port);
  }
  ~ClosedPortForTest() { ::close(socket_); }

  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int socket_ = -1;
  int port_ = 0;
};

}  // namespace vantrel
