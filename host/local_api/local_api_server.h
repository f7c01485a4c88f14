#pragma once
// The local API: HTTP on 127.0.0.1 for the page that shows the interface (in the desktop window
// or a browser) and for the end-to-end tests. Routes:
//   POST /local/rpc         {method, params} → the RPC binder's reply
//   GET  /local/events      server-sent events published on the EventHub
//   GET  /local/files/<id>  a file of the FileRegistry, as a download
//   GET  anything else      an interface asset; unknown paths get /index.html
//
// Every request must name this server in Host ("127.0.0.1:<port>" or "localhost:<port>") and,
// when it has an Origin, come from this same origin: a page of another site, even one whose
// name resolves to 127.0.0.1, gets 403. Every /local/ request must carry the per-launch secret,
// in the cookie "vantrel_secret" or the header "X-Vantrel-Secret", else 401. The page receives
// the secret once, in the address the program prints or opens (/?cle=<secret>): that request
// sets the cookie and redirects to the same address without it.
//
// One other origin may be let in: the school's hosted copy of the interface, when the desktop
// window shows it (allowHostedOrigin). Its pages reach /local/ only, across origins (CORS):
// the secret comes in the X-Vantrel-Secret header, or as the "cle" parameter of a GET (an
// EventSource cannot send headers); the preflight needs no secret and grants nothing else.
//
// One log line per /local/rpc request (method name, status, duration); never parameters,
// never the secret.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "local_api/asset_source.h"
#include "local_api/event_hub.h"
#include "local_api/file_registry.h"
#include "rpc/rpc_binder.h"
#include "support/random.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace vantrel {

class LocalApiServer {
 public:
  using Log = std::function<void(const std::string& line)>;

  // Draws the secret from `random`. The binder, hub, registry and assets must outlive the
  // server. `log` receives the request lines (null: none); it is called from the server's
  // threads.
  LocalApiServer(const RpcBinder& rpc, EventHub& events, const FileRegistry& files,
                 const AssetSource& assets, RandomSource& random, Log log = nullptr);
  // Stops the server; a serve() running on another thread must have returned before.
  ~LocalApiServer();
  LocalApiServer(const LocalApiServer&) = delete;
  LocalApiServer& operator=(const LocalApiServer&) = delete;

  // Binds 127.0.0.1:`port` (0: a free port) with TCP_NODELAY; returns the port, or -1 when it
  // cannot be had. Call once, before serve().
  int bind(int port);
  // Serves until stop(); returns when stopped. Call once, after bind().
  void serve();
  // Ends every open event stream with its last chunk (waiting a few seconds at most for a page
  // that does not read), then ends serve(). Any thread; before, during or after serve().
  void stop();

  // Lets pages of `origin` ("scheme://host[:port]", as a browser sends it in Origin) call
  // /local/. Call before serve().
  void allowHostedOrigin(std::string origin) { hostedOrigin_ = std::move(origin); }

  int port() const { return port_; }
  // 64 hexadecimal digits, new at each launch. Only for the address the user opens.
  const std::string& secret() const { return secret_; }
  // "http://127.0.0.1:<port>/?cle=<secret>": the address that lets a page in.
  std::string pageAddress() const;

  // The time without events after which a comment line is sent to keep a stream open.
  void setKeepAliveIntervalForTest(std::chrono::milliseconds interval) { keepAlive_ = interval; }
  // How many event streams are open (their subscriptions to the hub still held).
  size_t openEventStreamsForTest() const;

 private:
  struct EventStream;

  void routes();
  // The refusal for a request that may not reach this server, or false.
  bool refuseForeign(const httplib::Request& request, httplib::Response& response) const;
  bool hasSecret(const httplib::Request& request) const;
  bool fromHostedOrigin(const httplib::Request& request) const;
  // The answer to a hosted page's CORS preflight of a /local/ route.
  void answerPreflight(const httplib::Request& request, httplib::Response& response) const;
  void handleRpc(const httplib::Request& request, httplib::Response& response) const;
  void handleEvents(httplib::Response& response);
  void handleFile(const std::string& id, httplib::Response& response) const;
  void handleAsset(const httplib::Request& request, httplib::Response& response) const;

  const RpcBinder& rpc_;
  EventHub& events_;
  const FileRegistry& files_;
  const AssetSource& assets_;
  Log log_;
  std::string secret_;
  std::string hostedOrigin_;
  std::atomic<int> port_ = -1;
  std::atomic<std::chrono::milliseconds> keepAlive_ = std::chrono::milliseconds(15000);
  std::unique_ptr<httplib::Server> server_;

  mutable std::mutex mutex_;
  std::condition_variable streamEnded_;
  bool serveEntered_ = false;
  bool serveReturned_ = false;
  bool stopping_ = false;
  std::set<std::shared_ptr<EventStream>> streams_;
};

}  // namespace vantrel
