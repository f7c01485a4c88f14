#pragma once
// The reference sync service inside the vantrel program, on 127.0.0.1 and a free port, with its
// database in a folder of the device's data: what runs when no service address is given, so
// that one command gives a working product.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "http/http_server.h"
#include "service.h"
#include "support/clock.h"
#include "support/random.h"

namespace vantrel {

class EmbeddedService {
 public:
  using Log = std::function<void(const std::string& line)>;

  // Opens the service's data in `dataDir` and serves it on its own thread. Raises
  // std::exception when the data cannot be opened or no port is free.
  EmbeddedService(const std::filesystem::path& dataDir, Log log);
  ~EmbeddedService();
  EmbeddedService(const EmbeddedService&) = delete;
  EmbeddedService& operator=(const EmbeddedService&) = delete;

  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  SystemClock clock_;
  SystemRandom random_;
  std::unique_ptr<service::Service> service_;
  std::unique_ptr<service::HttpServer> http_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace vantrel
