#pragma once
// The transport of the running program: HTTP/1.1 and HTTPS over cpp-httplib, with keep-alive
// connections reused per origin (scheme, host and port).

#include <chrono>
#include <memory>
#include <string>

#include "api/transport.h"

namespace vantrel {

struct HttpTransportSettings {
  // Longest wait for a connection to be established.
  std::chrono::milliseconds connectTimeout = std::chrono::seconds(10);
  // Longest wait for the next bytes of an answer (not for the whole answer: a large bootstrap
  // may take longer than this to arrive, as long as it keeps arriving).
  std::chrono::milliseconds readTimeout = std::chrono::seconds(60);
  // Longest wait for the connection to accept the next bytes of a request.
  std::chrono::milliseconds writeTimeout = std::chrono::seconds(60);
  // A PEM file of certificate authorities trusted for HTTPS instead of the system's store, for
  // a school network whose service holds a certificate from the school's own authority. Empty:
  // the system's store. Certificates and host names are verified in every case.
  std::string certificateAuthorityFile;
};

// Thread-safe: any number of threads may send at once (the sync engine from its own thread
// while the interface thread signs in, for example). The transport must outlive every call.
class HttpTransport final : public Transport {
 public:
  explicit HttpTransport(HttpTransportSettings settings = {});
  ~HttpTransport() override;
  HttpTransport(const HttpTransport&) = delete;
  HttpTransport& operator=(const HttpTransport&) = delete;

  // Sends to an "http://" or "https://" address. Raises NetworkError when no answer arrives,
  // when the address is not one of those, or when the service's certificate is not trusted.
  HttpResponse send(const HttpRequest& request) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vantrel
