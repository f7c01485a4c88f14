#pragma once
// The service's REST contract under /api/vantrel/v2 over HTTP: decodes requests, calls the
// Service, encodes answers and refusals ({message, code, details}). One log line per request
// (method, path, status, duration), never a token, password, PIN or code.
//
// What it lets in: each route's body up to its own size (a push's up to Config::maxBodyBytes,
// the others a few kilobytes), declared as application/json, uncompressed, nested at most
// kMaxJsonDepth levels; a push's body is read only for a signed-in caller. Connections are
// bounded in time and bytes (GuardedServer). Bound to a loopback address, it answers only
// requests addressed to that address or to the configured public URL's host, so that a web
// page cannot reach it through a name of its own (DNS rebinding).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "http/connection_limits.h"
#include "service.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace vantrel::service {

class HttpServer {
 public:
  explicit HttpServer(Service& service, std::function<void(const std::string&)> log = nullptr,
                      ConnectionLimits limits = {});
  ~HttpServer();

  // Binds the configured address and port (0: any free port); returns the port, or -1. Call
  // once, before serve().
  int bind(const std::string& host, int port);
  // Serves until stop(); returns when stopped.
  void serve();
  void stop();

 private:
  void routes();
  bool refuseBeforeBody(const httplib::Request& request, httplib::Response& response) const;

  Service& service_;
  std::function<void(const std::string&)> log_;
  std::unique_ptr<httplib::Server> server_;
  // The Host header values let in; empty: any (a service bound to a real interface).
  std::vector<std::string> allowedHosts_;
};

}  // namespace vantrel::service
