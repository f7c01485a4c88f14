#pragma once
// The service's REST contract under /api/vantrel/v2 over HTTP: decodes requests, calls the
// Service, encodes answers and refusals ({message, code, details}). One log line per request
// (method, path, status, duration), never a token, password, PIN or code.

#include <functional>
#include <memory>
#include <string>

#include "service.h"

namespace httplib {
class Server;
}

namespace vantrel::service {

class HttpServer {
 public:
  explicit HttpServer(Service& service, std::function<void(const std::string&)> log = nullptr);
  ~HttpServer();

  // Binds the configured address and port (0: any free port); returns the port, or -1.
  int bind(const std::string& host, int port);
  // Serves until stop(); returns when stopped.
  void serve();
  void stop();

 private:
  void routes();

  Service& service_;
  std::function<void(const std::string&)> log_;
  std::unique_ptr<httplib::Server> server_;
};

}  // namespace vantrel::service
