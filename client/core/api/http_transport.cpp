#include "api/http_transport.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <vector>

// The Debian library is compiled with OpenSSL, and its header declares different classes
// with and without this flag: both must agree (pkg-config's flags for cpp-httplib set it).
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#error "cpp-httplib must be built and included with CPPHTTPLIB_OPENSSL_SUPPORT"
#endif

namespace vantrel {
namespace {

// Idle connections kept per origin; the client core talks to one service, from one or two
// threads at a time.
constexpr size_t kMaxIdlePerOrigin = 4;

struct Target {
  std::string origin;  // "https://host:port", as the connection is made to
  std::string path;    // path and query, "/" at least
};

[[noreturn]] void invalidAddress() {
  throw NetworkError("L’adresse du service Vantrel n’est pas valide.",
                     "address is not http:// or https:// followed by a host");
}

Target splitUrl(const std::string& url) {
  const size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos) invalidAddress();
  std::string scheme = url.substr(0, schemeEnd);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "http" && scheme != "https") invalidAddress();
  const size_t hostStart = schemeEnd + 3;
  const size_t hostEnd = std::min(url.find_first_of("/?#", hostStart), url.size());
  if (hostEnd == hostStart) invalidAddress();
  Target target{scheme + "://" + url.substr(hostStart, hostEnd - hostStart),
                url.substr(hostEnd, url.find('#', hostEnd) - hostEnd)};
  if (target.path.empty() || target.path[0] != '/') target.path.insert(0, "/");
  return target;
}

NetworkError networkError(httplib::Error error, const std::string& origin) {
  const std::string cause = httplib::to_string(error) + " (" + origin + ")";
  switch (error) {
    case httplib::Error::SSLConnection:
    case httplib::Error::SSLLoadingCerts:
    case httplib::Error::SSLServerVerification:
      return NetworkError(
          "Connexion sécurisée au service Vantrel impossible : son certificat n’a pas pu être "
          "vérifié.",
          cause);
    case httplib::Error::Read:
    case httplib::Error::Write:
      return NetworkError(
          "La connexion au service Vantrel a été interrompue. Vérifiez la connexion puis "
          "réessayez.",
          cause);
    default:
      return NetworkError(
          "Le service Vantrel est injoignable. Vérifiez la connexion puis réessayez.", cause);
  }
}

}  // namespace

// An httplib::Client holds one connection and serves one request at a time. Rather than one
// client per origin behind a mutex (a large bootstrap on the sync thread would then hold up a
// sign-in on the interface thread for its whole transfer) or one per thread (connections left
// open by threads that ended), each request borrows an idle client of its origin, or makes
// one, and gives it back when the answer has arrived. The mutex guards only the idle lists; no
// lock is held while a request is on the network.
struct HttpTransport::Impl {
  HttpTransportSettings settings;
  std::mutex mutex;
  std::map<std::string, std::vector<std::unique_ptr<httplib::Client>>> idle;

  std::unique_ptr<httplib::Client> borrow(const std::string& origin) {
    {
      std::lock_guard lock(mutex);
      auto& clients = idle[origin];
      if (!clients.empty()) {
        auto client = std::move(clients.back());
        clients.pop_back();
        return client;
      }
    }
    auto client = std::make_unique<httplib::Client>(origin);
    if (!client->is_valid()) {
      throw NetworkError("Connexion sécurisée au service Vantrel impossible.",
                         "TLS context could not be created (" + origin + ")");
    }
    // Without it, a request on a kept-alive connection waits for the peer's delayed
    // acknowledgement: tens of milliseconds per request, more than the request itself.
    client->set_tcp_nodelay(true);
    client->set_keep_alive(true);
    client->set_connection_timeout(settings.connectTimeout);
    client->set_read_timeout(settings.readTimeout);
    client->set_write_timeout(settings.writeTimeout);
    client->set_follow_location(false);
    // The address is encoded by the caller and sent as it is.
    client->set_url_encode(false);
    client->enable_server_certificate_verification(true);
    if (!settings.certificateAuthorityFile.empty())
      client->set_ca_cert_path(settings.certificateAuthorityFile);
    return client;
  }

  void giveBack(const std::string& origin, std::unique_ptr<httplib::Client> client) {
    std::lock_guard lock(mutex);
    auto& clients = idle[origin];
    if (clients.size() < kMaxIdlePerOrigin) clients.push_back(std::move(client));
  }
};

HttpTransport::HttpTransport(HttpTransportSettings settings) : impl_(std::make_unique<Impl>()) {
  impl_->settings = std::move(settings);
}

HttpTransport::~HttpTransport() = default;

HttpResponse HttpTransport::send(const HttpRequest& request) {
  const Target target = splitUrl(request.url);
  std::unique_ptr<httplib::Client> client = impl_->borrow(target.origin);

  httplib::Request out;
  out.method = request.method;
  out.path = target.path;
  out.body = request.body;
  for (const auto& [name, value] : request.headers) out.headers.emplace(name, value);
  httplib::Response in;
  httplib::Error error = httplib::Error::Success;
  // A failed client is dropped with its connection.
  if (!client->send(out, in, error)) throw networkError(error, target.origin);
  impl_->giveBack(target.origin, std::move(client));

  HttpResponse response;
  response.status = in.status;
  response.statusText = std::move(in.reason);
  for (const auto& [name, value] : in.headers) {
    auto [slot, inserted] = response.headers.emplace(name, value);
    if (!inserted) slot->second += ", " + value;
  }
  response.body = std::move(in.body);
  return response;
}

}  // namespace vantrel
