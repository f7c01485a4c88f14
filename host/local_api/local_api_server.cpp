#include "local_api/local_api_server.h"

#include <httplib.h>

#include <cctype>
#include <cstdio>
#include <deque>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "local_api/brotli.h"
#include "support/crypto.h"
#include "support/json_parse.h"

namespace vantrel {
namespace {

// With the charset spelled out, the HTTP library leaves these answers as they are; it would
// otherwise compress them on its own for a client that accepts it.
constexpr const char* kJsonType = "application/json; charset=utf-8";
// Exactly this text, for the same reason: the library never compresses an event stream, which
// would hold events back in its buffers.
constexpr const char* kEventStreamType = "text/event-stream";
constexpr const char* kSecretCookie = "vantrel_secret";
constexpr const char* kSecretHeader = "X-Vantrel-Secret";
constexpr const char* kKeyParam = "cle";
// A page that stops reading its events while the core keeps publishing loses its stream (the
// browser opens a new one) rather than making the program hold them all.
constexpr size_t kMaxQueuedEvents = 1000;
constexpr size_t kMaxRequestBytes = 64u << 20;
// Each event stream holds a worker for as long as its page is open.
constexpr size_t kWorkerThreads = 32;
// The HTTP library's own write timeout is 5 s.
constexpr auto kStreamEndWait = std::chrono::seconds(6);

// Per worker thread: the request being served, for its log line.
thread_local std::chrono::steady_clock::time_point requestStart;
thread_local std::string requestMethod;

void sendError(httplib::Response& response, int status, const char* message, const char* code) {
  response.status = status;
  const Json body = {{"error", {{"message", message}, {"code", code}}}};
  response.set_content(body.dump(), kJsonType);
}

bool isLocalPath(const std::string& path) {
  return path == "/local" || path.rfind("/local/", 0) == 0;
}

std::string trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Percent-decoding, for comparing a query parameter's name as the HTTP library reads it.
std::string percentDecoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

// True when a browser reads `location` as a path of this same origin: one "/" first, not
// followed by another "/" or a "\" (which browsers read as "//", the start of another host),
// and nothing a browser would drop or stop at (controls, blanks).
bool isSameOriginPath(const std::string& location) {
  if (location.empty() || location[0] != '/') return false;
  if (location.size() > 1 && (location[1] == '/' || location[1] == '\\')) return false;
  for (const char c : location) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
  }
  return true;
}

// The request's own target, path and query as sent, without its "cle" parameters; "/" when
// that would not be a path of this origin (a target such as "//elsewhere.example/").
std::string targetWithoutKey(const std::string& target) {
  if (!isSameOriginPath(target)) return "/";
  const size_t question = target.find('?');
  std::string out = target.substr(0, question);
  if (question == std::string::npos) return out;
  const std::string_view query = std::string_view(target).substr(question + 1);
  std::string kept;
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view param = query.substr(start, end - start);
    const std::string_view name = param.substr(0, param.find('='));
    if (!param.empty() && percentDecoded(name) != kKeyParam) {
      if (!kept.empty()) kept += '&';
      kept += param;
    }
    start = end + 1;
  }
  if (!kept.empty()) out += "?" + kept;
  return isSameOriginPath(out) ? out : "/";
}

// True when Accept-Encoding admits "br" (by name, or by "*" when "br" is not named), with a
// quality above zero.
bool acceptsBrotli(const std::string& header) {
  std::optional<bool> named;
  bool wildcard = false;
  size_t start = 0;
  while (start <= header.size()) {
    size_t end = header.find(',', start);
    if (end == std::string::npos) end = header.size();
    const std::string item = header.substr(start, end - start);
    start = end + 1;
    const size_t semicolon = item.find(';');
    const std::string name = lowerCase(trim(item.substr(0, semicolon)));
    bool accepted = true;
    if (semicolon != std::string::npos) {
      const std::string parameter = lowerCase(trim(item.substr(semicolon + 1)));
      if (parameter.rfind("q=", 0) == 0) accepted = std::strtod(parameter.c_str() + 2, nullptr) > 0;
    }
    if (name == "br") named = accepted;
    if (name == "*") wildcard = accepted;
  }
  return named.value_or(wildcard);
}

// attachment; filename="<ASCII stand-in>"; filename*=UTF-8''<the name, percent-encoded>
std::string contentDisposition(const std::string& name) {
  std::string plain;
  std::string encoded;
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c >= 0x80) {
      // One stand-in per character, not per byte.
      if ((c & 0xC0) != 0x80) plain += '_';
    } else if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') {
      plain += '_';
    } else {
      plain += static_cast<char>(c);
    }
    if (std::isalnum(c) ||
        std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  return "attachment; filename=\"" + plain + "\"; filename*=UTF-8''" + encoded;
}

// Serves `size` bytes at `data`, which outlive the answer. Through a provider with its length,
// which the HTTP library sends as it is: a body it would compress on its own.
void sendBytes(httplib::Response& response, const char* data, size_t size,
               const std::string& contentType) {
  if (size == 0) {
    response.set_content(std::string(), contentType);
    return;
  }
  response.set_content_provider(size, contentType,
                                [data](size_t offset, size_t length, httplib::DataSink& sink) {
                                  return sink.write(data + offset, length);
                                });
}

}  // namespace

struct LocalApiServer::EventStream {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::string> pending;  // formatted events, oldest first
  bool opened = false;              // the opening comment was sent
  bool closed = false;              // the server stops, or the page fell too far behind
  int subscription = 0;
};

LocalApiServer::LocalApiServer(const RpcBinder& rpc, EventHub& events, const FileRegistry& files,
                               const AssetSource& assets, RandomSource& random, Log log)
    : rpc_(rpc),
      events_(events),
      files_(files),
      assets_(assets),
      log_(std::move(log)),
      server_(std::make_unique<httplib::Server>()) {
  uint8_t bytes[32];
  random.fill(bytes, sizeof bytes);
  secret_ = hexEncode(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));

  server_->new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
  server_->set_tcp_nodelay(true);
  server_->set_payload_max_length(kMaxRequestBytes);
  server_->set_pre_routing_handler(
      [this](const httplib::Request& request, httplib::Response& response) {
        requestStart = std::chrono::steady_clock::now();
        requestMethod.clear();
        if (refuseForeign(request, response)) return httplib::Server::HandlerResponse::Handled;
        if (isLocalPath(request.path)) {
          if (fromHostedOrigin(request)) {
            response.set_header("Access-Control-Allow-Origin", hostedOrigin_);
            response.set_header("Vary", "Origin");
            if (request.method == "OPTIONS") {
              answerPreflight(request, response);
              return httplib::Server::HandlerResponse::Handled;
            }
          }
          if (hasSecret(request)) return httplib::Server::HandlerResponse::Unhandled;
          sendError(response, 401, "Accès local refusé.", "unauthorized");
          return httplib::Server::HandlerResponse::Handled;
        }
        if ((request.method == "GET" || request.method == "HEAD") && request.has_param(kKeyParam)) {
          // The address the program handed out: trade the key for the cookie, and take it out of
          // the address bar and the history.
          if (constantTimeEquals(request.get_param_value(kKeyParam), secret_)) {
            response.set_header("Set-Cookie", std::string(kSecretCookie) + "=" + secret_ +
                                                  "; HttpOnly; SameSite=Strict; Path=/");
          }
          response.status = 303;
          response.set_header("Location", targetWithoutKey(request.target));
          response.set_header("Cache-Control", "no-store");
          return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
      });
  server_->set_logger([this](const httplib::Request& request, const httplib::Response& response) {
    if (!log_ || request.path != "/local/rpc") return;
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - requestStart)
            .count();
    char line[256];
    std::snprintf(line, sizeof line, "rpc %s %d %.1f ms",
                  requestMethod.empty() ? "-" : requestMethod.c_str(), response.status, ms);
    log_(line);
  });
  server_->set_error_handler([](const httplib::Request&, httplib::Response& response) {
    if (!response.body.empty()) return;
    if (response.status == 404) {
      sendError(response, 404, "Adresse locale inconnue.", "not_found");
    } else if (response.status == 413) {
      sendError(response, 413, "Requête trop volumineuse.", "payload_too_large");
    } else {
      sendError(response, response.status, "Requête impossible.", "request_failed");
    }
  });
  server_->set_exception_handler(
      [this](const httplib::Request&, httplib::Response& response, std::exception_ptr failure) {
        try {
          std::rethrow_exception(failure);
        } catch (const std::exception& error) {
          if (log_) log_(std::string("erreur interne : ") + error.what());
        } catch (...) {
          if (log_) log_("erreur interne");
        }
        sendError(response, 500, "Une erreur inattendue est survenue.", "internal_error");
      });
  routes();
}

LocalApiServer::~LocalApiServer() {
  stop();
}

int LocalApiServer::bind(int port) {
  const int bound = port == 0 ? server_->bind_to_any_port("127.0.0.1")
                              : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
  port_ = bound;
  return bound;
}

void LocalApiServer::serve() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    serveEntered_ = true;
  }
  server_->listen_after_bind();
  std::lock_guard lock(mutex_);
  serveReturned_ = true;
}

void LocalApiServer::stop() {
  std::set<std::shared_ptr<EventStream>> streams;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    streams = streams_;
  }
  for (const auto& stream : streams) {
    std::lock_guard lock(stream->mutex);
    stream->closed = true;
    stream->changed.notify_all();
  }
  std::unique_lock lock(mutex_);
  // Each stream ends with its proper last chunk, so that the page sees an ended stream rather
  // than a cut connection; once the library stops, it would cut them. A page that does not
  // read is not waited for longer than the time to write to it.
  streamEnded_.wait_for(lock, kStreamEndWait, [this] { return streams_.empty(); });
  // The HTTP library ignores a stop that comes before its accept loop runs: when serve() has
  // begun, wait until that loop runs (or has already ended).
  while (serveEntered_ && !serveReturned_ && !server_->is_running()) {
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    lock.lock();
  }
  lock.unlock();
  server_->stop();
}

std::string LocalApiServer::pageAddress() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/?" + kKeyParam + "=" + secret_;
}

size_t LocalApiServer::openEventStreamsForTest() const {
  std::lock_guard lock(mutex_);
  return streams_.size();
}

bool LocalApiServer::refuseForeign(const httplib::Request& request,
                                   httplib::Response& response) const {
  const std::string port = std::to_string(port_);
  const std::string host = request.get_header_value("Host");
  bool allowed = request.get_header_value_count("Host") == 1 &&
                 (host == "127.0.0.1:" + port || host == "localhost:" + port);
  if (allowed && request.has_header("Origin")) {
    const std::string origin = request.get_header_value("Origin");
    allowed = request.get_header_value_count("Origin") == 1 &&
              (origin == "http://127.0.0.1:" + port || origin == "http://localhost:" + port ||
               (fromHostedOrigin(request) && isLocalPath(request.path)));
  }
  if (allowed) return false;
  sendError(response, 403, "Requête refusée.", "forbidden");
  return true;
}

bool LocalApiServer::fromHostedOrigin(const httplib::Request& request) const {
  return !hostedOrigin_.empty() && request.get_header_value_count("Origin") == 1 &&
         request.get_header_value("Origin") == hostedOrigin_;
}

void LocalApiServer::answerPreflight(const httplib::Request& request,
                                     httplib::Response& response) const {
  response.status = 204;
  response.set_header("Access-Control-Allow-Methods", "GET, POST");
  response.set_header("Access-Control-Allow-Headers", "Content-Type, X-Vantrel-Secret");
  response.set_header("Access-Control-Max-Age", "600");
  // A page of a public origin asking for this machine's loopback address.
  if (request.get_header_value("Access-Control-Request-Private-Network") == "true")
    response.set_header("Access-Control-Allow-Private-Network", "true");
}

bool LocalApiServer::hasSecret(const httplib::Request& request) const {
  bool found = false;
  // Every candidate is compared, whatever the earlier ones gave.
  for (size_t i = 0; i < request.get_header_value_count(kSecretHeader); ++i)
    found |= constantTimeEquals(request.get_header_value(kSecretHeader, i), secret_);
  if (request.method == "GET") {
    for (size_t i = 0; i < request.get_param_value_count(kKeyParam); ++i)
      found |= constantTimeEquals(request.get_param_value(kKeyParam, i), secret_);
  }
  for (size_t i = 0; i < request.get_header_value_count("Cookie"); ++i) {
    const std::string cookies = request.get_header_value("Cookie", i);
    size_t start = 0;
    while (start <= cookies.size()) {
      size_t end = cookies.find(';', start);
      if (end == std::string::npos) end = cookies.size();
      const std::string cookie = trim(std::string_view(cookies).substr(start, end - start));
      start = end + 1;
      const size_t equals = cookie.find('=');
      if (equals == std::string::npos || cookie.compare(0, equals, kSecretCookie) != 0) continue;
      found |= constantTimeEquals(std::string_view(cookie).substr(equals + 1), secret_);
    }
  }
  return found;
}

void LocalApiServer::routes() {
  using Request = const httplib::Request&;
  using Response = httplib::Response&;

  server_->Post("/local/rpc",
                [this](Request request, Response response) { handleRpc(request, response); });
  server_->Get("/local/events", [this](Request, Response response) { handleEvents(response); });
  server_->Get(R"(/local/files/([^/]+))", [this](Request request, Response response) {
    handleFile(request.matches[1], response);
  });
  server_->Get(".*",
               [this](Request request, Response response) { handleAsset(request, response); });
}

void LocalApiServer::handleRpc(const httplib::Request& request, httplib::Response& response) const {
  // A well-formed request is read once, here; any other body goes to the binder as it came,
  // for the binder's own refusal.
  const Json body = parseJsonWithin(request.body);
  RpcReply reply;
  if (body.is_object() && body.contains("method") && body["method"].is_string() &&
      (!body.contains("params") || body["params"].is_object())) {
    const std::string& method = body["method"].get_ref<const std::string&>();
    // Only names the binder knows reach the log: the rest is whatever a client sent.
    requestMethod = rpc_.has(method) ? method : "(inconnue)";
    reply = rpc_.call(method, body.contains("params") ? body["params"] : Json::object());
  } else {
    reply = rpc_.call(request.body);
  }
  response.status = reply.status;
  response.set_content(reply.body.dump(-1, ' ', false, Json::error_handler_t::replace), kJsonType);
}

void LocalApiServer::handleEvents(httplib::Response& response) {
  auto stream = std::make_shared<EventStream>();
  {
    std::lock_guard lock(mutex_);
    if (stopping_) {
      sendError(response, 503, "Vantrel s’arrête.", "stopping");
      return;
    }
    streams_.insert(stream);
  }
  stream->subscription = events_.subscribe([stream](const std::string& event, const Json& data) {
    std::string message = "event: " + event +
                          "\ndata: " + data.dump(-1, ' ', false, Json::error_handler_t::replace) +
                          "\n\n";
    std::lock_guard lock(stream->mutex);
    if (stream->closed) return;
    if (stream->pending.size() >= kMaxQueuedEvents) {
      stream->closed = true;
      stream->pending.clear();
    } else {
      stream->pending.push_back(std::move(message));
    }
    stream->changed.notify_all();
  });

  response.set_header("Cache-Control", "no-store");
  response.set_chunked_content_provider(
      kEventStreamType,
      [this, stream](size_t, httplib::DataSink& sink) {
        std::string out;
        {
          std::unique_lock lock(stream->mutex);
          if (!stream->opened) {
            // At once, so that the page knows its subscription is in place.
            stream->opened = true;
            out = ": ouvert\n\n";
          } else {
            stream->changed.wait_for(lock, keepAlive_.load(), [&stream] {
              return stream->closed || !stream->pending.empty();
            });
            if (stream->closed) {
              lock.unlock();
              sink.done();
              return true;
            }
            while (!stream->pending.empty()) {
              out += stream->pending.front();
              stream->pending.pop_front();
            }
            if (out.empty()) out = ":\n\n";  // keeps the connection open
          }
        }
        // A page that went away makes this write fail, which ends the stream.
        return sink.write(out.data(), out.size());
      },
      [this, stream](bool) {
        events_.unsubscribe(stream->subscription);
        std::lock_guard lock(mutex_);
        streams_.erase(stream);
        streamEnded_.notify_all();
      });
}

void LocalApiServer::handleFile(const std::string& id, httplib::Response& response) const {
  const auto file = files_.find(id);
  std::error_code error;
  const auto size = file ? std::filesystem::file_size(file->path, error) : 0;
  auto in =
      file && !error ? std::make_shared<std::ifstream>(file->path, std::ios::binary) : nullptr;
  if (!in || !*in) {
    sendError(response, 404, "Fichier introuvable.", "not_found");
    return;
  }
  response.set_header("Content-Disposition", contentDisposition(file->downloadName));
  response.set_header("Cache-Control", "no-store");
  response.set_header("X-Content-Type-Options", "nosniff");
  if (size == 0) {
    response.set_content(std::string(), file->contentType);
    return;
  }
  response.set_content_provider(
      size, file->contentType, [in](size_t offset, size_t length, httplib::DataSink& sink) {
        char buffer[64 * 1024];
        in->seekg(static_cast<std::streamoff>(offset));
        in->read(buffer, static_cast<std::streamsize>(std::min(length, sizeof buffer)));
        const std::streamsize read = in->gcount();
        // A file that shrank since: the answer cannot be completed.
        if (read <= 0) return false;
        return sink.write(buffer, static_cast<size_t>(read));
      });
}

void LocalApiServer::handleAsset(const httplib::Request& request,
                                 httplib::Response& response) const {
  if (isLocalPath(request.path)) {
    sendError(response, 404, "Adresse locale inconnue.", "not_found");
    return;
  }
  std::string path = request.path == "/" ? "/index.html" : request.path;
  const EmbeddedAsset* asset = assets_.find(path);
  if (!asset) {
    // The interface's own routes (/app/students, …): the page handles them.
    path = "/index.html";
    asset = assets_.find(path);
  }
  if (!asset) {
    sendError(response, 404, "L’interface n’est pas incluse dans ce programme.", "not_found");
    return;
  }
  // The build names every file under /assets/ after its content: a new version has new names.
  // Anything else (index.html, the service worker, version.json) is checked each time.
  response.set_header("Cache-Control", path.rfind("/assets/", 0) == 0
                                           ? "public, max-age=31536000, immutable"
                                           : "no-cache");
  response.set_header("Vary", "Accept-Encoding");
  response.set_header("X-Content-Type-Options", "nosniff");
  response.set_header("X-Frame-Options", "DENY");
  const std::string contentType(asset->contentType);
  if (acceptsBrotli(request.get_header_value("Accept-Encoding"))) {
    response.set_header("Content-Encoding", "br");
    sendBytes(response, reinterpret_cast<const char*>(asset->data), asset->size, contentType);
    return;
  }
  auto plain =
      brotliDecompress(std::string_view(reinterpret_cast<const char*>(asset->data), asset->size),
                       asset->originalSize);
  if (!plain) throw std::runtime_error("embedded asset " + path + " does not decompress");
  auto owned = std::make_shared<std::string>(std::move(*plain));
  if (owned->empty()) {
    response.set_content(std::string(), contentType);
    return;
  }
  response.set_content_provider(owned->size(), contentType,
                                [owned](size_t offset, size_t length, httplib::DataSink& sink) {
                                  return sink.write(owned->data() + offset, length);
                                });
}

}  // namespace vantrel
