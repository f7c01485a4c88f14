#include "http/http_server.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>

#include "api_error.h"

namespace vantrel::service {
namespace {

constexpr const char* kPrefix = "/api/vantrel/v2";
// With the charset spelled out, the HTTP library leaves answers uncompressed: compressing a
// school's bootstrap (hundreds of megabytes) would cost the service seconds to minutes of CPU
// for one request.
constexpr const char* kJsonType = "application/json; charset=utf-8";

void sendJson(httplib::Response& response, int status, const Json& body) {
  response.status = status;
  response.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), kJsonType);
}

// Sends a large answer made of pieces without joining them.
void sendPieces(httplib::Response& response, std::vector<std::string> pieces) {
  size_t total = 0;
  for (const auto& piece : pieces) total += piece.size();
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

Json bodyOf(const httplib::Request& request) {
  if (request.body.empty()) return Json::object();
  Json body = Json::parse(request.body, nullptr, /*allow_exceptions=*/false);
  if (!body.is_object())
    throw ApiError(400, "invalid_json", "Requête illisible : le corps doit être un objet JSON.");
  return body;
}

std::string bearerOf(const httplib::Request& request) {
  const std::string header = request.get_header_value("Authorization");
  if (header.rfind("Bearer ", 0) != 0)
    throw ApiError(401, "unauthorized", "Connectez-vous pour continuer.");
  return header.substr(7);
}

// Sync-scoped routes speak contract 2.x only.
void requireContract(const httplib::Request& request) {
  const std::string contract = request.get_header_value("X-Vantrel-Contract");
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
  if (text.empty() || *end != '\0')
    throw ApiError(400, "invalid_request", "Paramètre invalide : " + std::string(name) + ".");
  return value;
}

thread_local std::chrono::steady_clock::time_point requestStart;

}  // namespace

HttpServer::HttpServer(Service& service, std::function<void(const std::string&)> log)
    : service_(service), log_(std::move(log)), server_(std::make_unique<httplib::Server>()) {
  server_->set_tcp_nodelay(true);
  server_->set_payload_max_length(service_.config().maxBodyBytes);
  server_->set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
    requestStart = std::chrono::steady_clock::now();
    return httplib::Server::HandlerResponse::Unhandled;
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
    if (response.status == 404) {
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
      std::fprintf(stderr, "vantrel-server: %s\n", error.what());
      sendError(response,
                ApiError(500, "internal_error", "Le service a rencontré une erreur. Réessayez."));
    }
  });
  routes();
}

HttpServer::~HttpServer() = default;

int HttpServer::bind(const std::string& host, int port) {
  if (port == 0) return server_->bind_to_any_port(host);
  return server_->bind_to_port(host, port) ? port : -1;
}

void HttpServer::serve() {
  server_->listen_after_bind();
}

void HttpServer::stop() {
  server_->stop();
}

void HttpServer::routes() {
  const std::string p = kPrefix;
  using Request = const httplib::Request&;
  using Response = httplib::Response&;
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
  server_->Post(
      p + R"(/legacy/v1/schools/([^/]+)/migrate)", [&s](Request request, Response response) {
        s.authenticate(bearerOf(request));
        sendError(response, ApiError(409, "legacy_unavailable",
                                     "Aucune version antérieure n’est à préparer sur ce service : "
                                     "les établissements y sont déjà prêts."));
      });
  server_->Get(p + R"(/schools/([^/]+)/posts)", [&s](Request request, Response response) {
    const auto caller = s.authenticate(bearerOf(request));
    requireContract(request);
    sendJson(response, 200, s.listPosts(caller, request.matches[1]));
  });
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
    sendPieces(response, s.bootstrap(caller, request.get_param_value("schoolId")));
  });
  server_->Get(p + "/sync/pull", [&s](Request request, Response response) {
    const auto caller = s.authenticate(bearerOf(request));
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
