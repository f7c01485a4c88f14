/*
 * Puts the service on HTTP: it builds a GuardedServer, and a pre-routing handler judges each
 * request from its head alone, refusing it or setting how many body bytes it may send, before any
 * body is read. Routes under kPrefix call the Service on worker threads and answer JSON, or a
 * stream of pieces for the bootstrap. Error and exception handlers turn library statuses and
 * thrown ApiErrors into the same JSON error shape. bind must succeed before serve. bind also
 * builds the Host allow-list that refuseBeforeBody reads. stop ends serve.
 */
#include "http/http_server.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "api_error.h"
#include "http/guarded_server.h"
#include "support/json_parse.h"

namespace vantrel::service {
namespace {

// Used both to register the routes and, in refuseBeforeBody, to recognise the push and post routes
// by path, so the body limits follow it.
constexpr const char* kPrefix = "/api/vantrel/v2";
// With the charset spelled out, the HTTP library leaves answers uncompressed: compressing a
// school's bootstrap (hundreds of megabytes) would cost the service seconds to minutes of CPU
// for one request.
constexpr const char* kJsonType = "application/json; charset=utf-8";

void sendJson(httplib::Response& response, int status, const Json& body) {
  response.status = status;
  // The dump is compact, with non-ASCII left unescaped; invalid UTF-8 in a string is replaced
  // instead of making dump throw.
  response.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), kJsonType);
}

// Sends a large answer made of pieces without joining them.
void sendPieces(httplib::Response& response, std::vector<std::string> pieces) {
  // The library asks for the content by offset and length; each call finds the piece that holds
  // the offset and writes at most to that piece's end, and the library calls again further on.
  // With pieces of 10 and 5 bytes and offset 12, the first piece is passed (start becomes 10),
  // from is 2, and at most 3 bytes are written.
  size_t total = 0;
  for (const auto& piece : pieces) total += piece.size();
  // The pieces move into shared ownership so they outlive this call, because the provider runs
  // later, while the answer is written.
  auto shared = std::make_shared<std::vector<std::string>>(std::move(pieces));
  response.status = 200;
  response.set_content_provider(
      total, kJsonType, [shared](size_t offset, size_t length, httplib::DataSink& sink) {
        size_t start = 0;
        for (const auto& piece : *shared) {
          if (offset < start + piece.size()) {
            const size_t from = offset - start;
            return sink.write(piece.data() + from, std::min(length, piece.size() - from));
          }
          start += piece.size();
        }
        return false;
      });
}

void sendError(httplib::Response& response, const ApiError& error) {
  sendJson(response, error.status(),
           Json{{"message", error.what()}, {"code", error.code()}, {"details", error.details()}});
}

// Bodies of the routes that are not a push: sign-in, account and post forms.
constexpr size_t kFormBodyBytes = 16u << 10;
// Both sizes are read only by refuseBeforeBody. The form size also keeps the library's own payload
// cap at least this large.
constexpr size_t kPostBodyBytes = 4u << 10;

Json bodyOf(const httplib::Request& request) {
  // With no body, a route gets an empty object, so bodyless calls reach the Service and never the
  // 400 below.
  if (request.body.empty()) return Json::object();
  Json body = parseJsonWithin(request.body);
  if (!body.is_object())
    throw ApiError(400, "invalid_json", "Requête illisible : le corps doit être un objet JSON.");
  return body;
}

std::string bearerOf(const httplib::Request& request) {
  const std::string header = request.get_header_value("Authorization");
  // The prefix test is case-sensitive, and substr(7) drops exactly the seven characters of "Bearer
  // ".
  if (header.rfind("Bearer ", 0) != 0)
    throw ApiError(401, "unauthorized", "Connectez-vous pour continuer.");
  return header.substr(7);
}

// Sync-scoped routes speak contract 2.x only.
void requireContract(const httplib::Request& request) {
  const std::string contract = request.get_header_value("X-Vantrel-Contract");
  // Any value starting with "2." passes, for example "2.0" or "2.1". A missing header reads as
  // empty and gets 426, as does "3.0".
  if (contract != "2.1" && contract.rfind("2.", 0) != 0) {
    throw ApiError(426, "contract_unsupported",
                   "Mettez Vantrel à jour pour continuer la synchronisation.");
  }
}

int64_t integerParam(const httplib::Request& request, const char* name, int64_t fallback) {
  if (!request.has_param(name)) return fallback;
  const std::string text = request.get_param_value(name);
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // "12" gives 12. "12a" and an empty value give 400. An absent parameter gives the fallback.
  if (text.empty() || *end != '\0')
    throw ApiError(400, "invalid_request", "Paramètre invalide : " + std::string(name) + ".");
  return value;
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The media type of a Content-Type value, without its parameters, in lower case.
std::string mediaType(const std::string& header) {
  // For example, " Application/JSON ; charset=utf-8" gives "application/json". A value of only
  // blanks gives "".
  std::string type = lowerCase(header.substr(0, header.find(';')));
  const size_t first = type.find_first_not_of(" \t");
  const size_t last = type.find_last_not_of(" \t");
  return first == std::string::npos ? "" : type.substr(first, last - first + 1);
}

bool isLoopback(const std::string& host) {
  return host == "localhost" || host == "::1" || host == "[::1]" || host.rfind("127.", 0) == 0;
}

// The host and port of an http(s) address, "host[:port]", in lower case; empty when it has none.
std::string authorityOf(const std::string& url) {
  const size_t start = url.find("://");
  if (start == std::string::npos) return "";
  const size_t end = url.find_first_of("/?#", start + 3);
  std::string authority = url.substr(start + 3, end == std::string::npos ? end : end - start - 3);
  if (const size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  return lowerCase(authority);
}

// Set by the pre-routing handler and read by the logger on the same worker, which serves one
// request at a time, so a per-thread value times each request.
thread_local std::chrono::steady_clock::time_point requestStart;

}  // namespace

HttpServer::HttpServer(Service& service, std::function<void(const std::string&)> log,
                       ConnectionLimits limits)
    : service_(service), log_(std::move(log)), server_(std::make_unique<GuardedServer>(limits)) {
  server_->set_tcp_nodelay(true);
  // The library's own cap only backs up the per-request allowance that the guarded stream enforces
  // through allowBody.
  server_->set_payload_max_length(std::max(service_.config().maxBodyBytes, kFormBodyBytes));
  server_->set_pre_routing_handler(
      [this](const httplib::Request& request, httplib::Response& response) {
        requestStart = std::chrono::steady_clock::now();
        // On refusal the body is never read, so closeAfterAnswer drains what the client still
        // sends and the connection is not reused. Unhandled lets routing go on with the allowance
        // already set.
        if (!refuseBeforeBody(request, response))
          return httplib::Server::HandlerResponse::Unhandled;
        // The body, if any, is left unread: the connection cannot carry another request.
        GuardedServer::closeAfterAnswer();
        return httplib::Server::HandlerResponse::Handled;
      });
  server_->set_logger([this](const httplib::Request& request, const httplib::Response& response) {
    if (!log_) return;
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - requestStart)
            .count();
    char line[512];
    std::snprintf(line, sizeof line, "%s %s %d %.1f ms", request.method.c_str(),
                  request.path.c_str(), response.status, ms);
    log_(line);
  });
  server_->set_error_handler([](const httplib::Request&, httplib::Response& response) {
    if (!response.body.empty()) return;
    // Checked before the status, because a read past the allowance fails with whatever status the
    // library gives it; this still reports it as 413. An answer that already has a body is left as
    // it is.
    if (GuardedServer::bodyExceeded()) {
      sendError(response, ApiError(413, "payload_too_large", "Requête trop volumineuse."));
    } else if (response.status == 404) {
      sendError(response, ApiError(404, "not_found", "Adresse inconnue du service."));
    } else if (response.status == 413) {
      sendError(response, ApiError(413, "payload_too_large", "Requête trop volumineuse."));
    } else {
      sendError(response, ApiError(response.status, "request_failed", "Requête impossible."));
    }
  });
  server_->set_exception_handler([](const httplib::Request&, httplib::Response& response,
                                    std::exception_ptr failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const ApiError& error) {
      sendError(response, error);
    } catch (const std::exception& error) {
      // Only the message of an unexpected exception goes to stderr; the client gets a generic 500.
      std::fprintf(stderr, "vantrel-server: %s\n", error.what());
      sendError(response,
                ApiError(500, "internal_error", "Le service a rencontré une erreur. Réessayez."));
    }
  });
  routes();
}

HttpServer::~HttpServer() = default;

int HttpServer::bind(const std::string& host, int port) {
  // Port 0 asks the library for a free port and returns it. Either branch returns -1 when binding
  // fails.
  const int bound =
      port == 0 ? server_->bind_to_any_port(host) : (server_->bind_to_port(host, port) ? port : -1);
  if (bound > 0 && isLoopback(lowerCase(host))) {
    const std::string suffix = ":" + std::to_string(bound);
    allowedHosts_ = {"127.0.0.1" + suffix, "localhost" + suffix, "[::1]" + suffix};
    if (host != "127.0.0.1" && host != "localhost" && host != "::1")
      allowedHosts_.push_back(host + suffix);
    // Behind a reverse proxy on this machine, requests name the public address.
    if (const std::string authority = authorityOf(service_.config().publicUrl);
        !authority.empty()) {
      allowedHosts_.push_back(authority);
      // A bracketed IPv6 authority without a port ends in ']', so its colons are not taken as a
      // port. "sync.example.org:8443" also adds "sync.example.org".
      if (authority.back() != ']' && authority.find(':') != std::string::npos)
        allowedHosts_.push_back(authority.substr(0, authority.rfind(':')));
    }
  }
  return bound;
}

// Refusals made from the request's head alone, before any of its body is read. Returns true
// with the refusal in `response`, or false to let the request through with its body allowed.
bool HttpServer::refuseBeforeBody(const httplib::Request& request,
                                  httplib::Response& response) const {
  try {
    if (!allowedHosts_.empty()) {
      const std::string host = lowerCase(request.get_header_value("Host"));
      // Exactly one Host header is required, and it must match an entry after lower-casing.
      if (request.get_header_value_count("Host") != 1 ||
          std::find(allowedHosts_.begin(), allowedHosts_.end(), host) == allowedHosts_.end())
        throw ApiError(403, "host_refused",
                       "Requête refusée : ce service ne répond qu’à son adresse locale.");
    }
    const bool withBody = request.method == "POST" || request.method == "PATCH";
    const bool push =
        request.method == "POST" && request.path == std::string(kPrefix) + "/sync/push";
    // GET and other methods keep a limit of 0, so any body they announce is refused as too large.
    // A push gets the configured maximum, the two post routes 4 KiB, and other POST and PATCH
    // requests 16 KiB.
    size_t limit = 0;
    if (push) {
      limit = service_.config().maxBodyBytes;
    } else if (withBody) {
      const bool postRoute =
          request.path.rfind(std::string(kPrefix) + "/schools/", 0) == 0 &&
          (endsWith(request.path, "/posts/lock") || endsWith(request.path, "/activate"));
      limit = postRoute ? kPostBodyBytes : kFormBodyBytes;
    }
    // A chunked body is checked by its allowance while it is read. With a 1,048,576-byte push
    // limit the allowance is 1,048,576 + 131,072 + 1,024 = 1,180,672 bytes.
    const bool chunked = request.has_header("Transfer-Encoding");
    if (request.has_header("Content-Length")) {
      const std::string text = request.get_header_value("Content-Length");
      char* end = nullptr;
      const unsigned long long length = std::strtoull(text.c_str(), &end, 10);
      // Content-Length and Transfer-Encoding together, a repeated length, or one with non-digits
      // all give 400.
      if (text.empty() || *end != '\0' || request.get_header_value_count("Content-Length") != 1 ||
          chunked)
        throw ApiError(400, "invalid_request", "Requête invalide : longueur du corps illisible.");
      if (length > limit) throw ApiError(413, "payload_too_large", "Requête trop volumineuse.");
    } else if (chunked && limit == 0) {
      throw ApiError(413, "payload_too_large", "Requête trop volumineuse.");
    }
    // Decompressing would let a few kilobytes become gigabytes.
    const std::string encoding = lowerCase(request.get_header_value("Content-Encoding"));
    // These checks come before authentication, so a malformed or compressed push is refused
    // without looking up its token.
    if (!encoding.empty() && encoding != "identity")
      throw ApiError(415, "unsupported_media_type",
                     "Requête refusée : le corps ne doit pas être compressé.");
    // A web page can send text/plain or a form without asking first; application/json needs
    // a preflight, which this service never grants.
    if (withBody && mediaType(request.get_header_value("Content-Type")) != "application/json")
      throw ApiError(415, "unsupported_media_type",
                     "Requête refusée : le corps doit être du JSON (application/json).");
    // A push may be large: it is read only for a signed-in caller.
    if (push) service_.authenticate(bearerOf(request));
    // Chunked bodies are counted as sent, their framing with them.
    GuardedServer::allowBody(chunked ? limit + limit / 8 + 1024 : limit);
    // Only this path calls allowBody; a refused request keeps a zero body budget.
    return false;
  } catch (const ApiError& error) {
    sendError(response, error);
    return true;
  }
}

void HttpServer::serve() {
  // Runs the accept loop on the calling thread until stop, on the socket that bind opened.
  server_->listen_after_bind();
}

void HttpServer::stop() {
  // Once the listening socket is closed, GuardedServer's idle wait sees it, so kept-alive
  // connections end within about kIdleSlice instead of their full time-out.
  server_->stop();
}

void HttpServer::routes() {
  const std::string p = kPrefix;
  using Request = const httplib::Request&;
  using Response = httplib::Response&;
  // Each handler holds the Service by reference and may run on several workers at once, up to
  // ConnectionLimits::workers.
  Service& s = service_;

  server_->Post(p + "/auth/register", [&s](Request request, Response response) {
    sendJson(response, 201, s.registerAccount(bodyOf(request)));
  });
  server_->Post(p + "/auth/login", [&s](Request request, Response response) {
    sendJson(response, 200, s.login(bodyOf(request), request.remote_addr));
  });
  server_->Post(p + "/auth/refresh", [&s](Request request, Response response) {
    sendJson(response, 200, s.refresh(bodyOf(request)));
  });
  server_->Post(p + "/auth/logout", [&s](Request request, Response response) {
    sendJson(response, 200, s.logout(s.authenticate(bearerOf(request))));
  });
  server_->Post(p + "/auth/password/forgot", [&s](Request request, Response response) {
    sendJson(response, 200, s.requestPasswordReset(bodyOf(request), request.remote_addr));
  });
  server_->Post(p + "/auth/password/reset", [&s](Request request, Response response) {
    sendJson(response, 200, s.resetPassword(bodyOf(request)));
  });
  server_->Patch(p + "/auth/account", [&s](Request request, Response response) {
    const auto caller = s.authenticate(bearerOf(request));
    sendJson(response, 200, s.updateAccount(caller, bodyOf(request)));
  });
  server_->Get(p + "/me", [&s](Request request, Response response) {
    sendJson(response, 200, s.me(s.authenticate(bearerOf(request))));
  });
  server_->Get(p + "/schools", [&s](Request request, Response response) {
    sendJson(response, 200, s.schools(s.authenticate(bearerOf(request))));
  });
  server_->Post(p + "/schools", [&s](Request request, Response response) {
    const auto caller = s.authenticate(bearerOf(request));
    sendJson(response, 201, s.createSchool(caller, bodyOf(request)));
  });
  // The caller must be signed in, but the answer is always 409. Its body allowance is the form
  // size, since its path matches neither push nor post route.
  server_->Post(
      p + R"(/legacy/v1/schools/([^/]+)/migrate)", [&s](Request request, Response response) {
        s.authenticate(bearerOf(request));
        sendError(response, ApiError(409, "legacy_unavailable",
                                     "Aucune version antérieure n’est à préparer sur ce service : "
                                     "les établissements y sont déjà prêts."));
      });
  // Authentication runs before the contract check, so a caller without a token gets 401 rather
  // than 426.
  server_->Get(p + R"(/schools/([^/]+)/posts)", [&s](Request request, Response response) {
    const auto caller = s.authenticate(bearerOf(request));
    requireContract(request);
    sendJson(response, 200, s.listPosts(caller, request.matches[1]));
  });
  // Its body is capped at 4 KiB by refuseBeforeBody, yet this handler never reads it.
  server_->Post(p + R"(/schools/([^/]+)/posts/lock)", [&s](Request request, Response response) {
    const auto caller = s.authenticate(bearerOf(request));
    requireContract(request);
    sendJson(response, 200, s.lockPost(caller, request.matches[1]));
  });
  server_->Post(
      p + R"(/schools/([^/]+)/posts/([^/]+)/activate)", [&s](Request request, Response response) {
        const auto caller = s.authenticate(bearerOf(request));
        requireContract(request);
        sendJson(response, 200,
                 s.activatePost(caller, request.matches[1], request.matches[2], bodyOf(request)));
      });
  server_->Get(p + "/sync/bootstrap", [&s](Request request, Response response) {
    const auto caller = s.authenticate(bearerOf(request));
    // The bootstrap answer is streamed piece by piece with a known total length rather than dumped
    // as one JSON value.
    sendPieces(response, s.bootstrap(caller, request.get_param_value("schoolId")));
  });
  server_->Get(p + "/sync/pull", [&s](Request request, Response response) {
    const auto caller = s.authenticate(bearerOf(request));
    // A missing "after" reads as 0 and a missing "limit" as 200. Bad numbers give 400 before the
    // Service is called.
    sendJson(response, 200,
             s.pull(caller, request.get_param_value("schoolId"), integerParam(request, "after", 0),
                    integerParam(request, "limit", 200)));
  });
  server_->Post(p + "/sync/push", [&s](Request request, Response response) {
    const auto caller = s.authenticate(bearerOf(request));
    requireContract(request);
    sendJson(response, 200, s.push(caller, bodyOf(request)));
  });
  // No update is published by this service.
  server_->Get(R"(/api/vantrel/releases/latest/([^/]+)/([^/]+)/([^/]+))",
               [](Request, Response response) { response.status = 204; });
}

}  // namespace vantrel::service
