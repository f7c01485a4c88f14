// The HTTP transport over real loopback sockets: kept-alive connections, several threads at
// once, every way of getting no answer, and HTTPS that trusts only verified certificates.

#include "api/http_transport.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <future>
#include <set>

#include "testing/loopback_service.h"

namespace vantrel {
namespace http_transport_test {

// An httplib server on 127.0.0.1 and a free port, serving on its own thread.
class LocalServer {
 public:
  // The server is injected so that an httplib::SSLServer can stand in for the plain one in the
  // HTTPS test. No-delay on the server's side keeps kept-alive requests from waiting on delayed
  // acknowledgements, as on the transport's side.
  explicit LocalServer(
      std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>())
      : server_(std::move(server)) {
    server_->set_tcp_nodelay(true);
  }
  // Stopping joins the serving thread before the server is destroyed; a std::thread still joinable
  // at destruction would call std::terminate.
  ~LocalServer() { stop(); }

  httplib::Server& operator*() { return *server_; }
  httplib::Server* operator->() { return server_.get(); }

  // Binds and serves; returns the port.
  int start() {
    // Binding to any port on loopback gives a free port without a race. The wait on is_running
    // keeps the first request from reaching a port that is not yet accepted on.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port_;
  }
  void stop() {
    // Without a started thread there is nothing to stop, so stop() is harmless before start() and
    // after an earlier stop().
    if (!thread_.joinable()) return;
    server_->stop();
    thread_.join();
  }

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
};

TEST(HttpTransport, KeepsTheConnectionAliveAndPassesRequestsAndAnswersThrough) {
  LocalServer server;
  server->Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
    response.status = 207;
    response.set_header("X-Port", std::to_string(request.remote_port));
    response.set_header("X-Seen", request.get_header_value("X-Sent") + "|" +
                                      request.get_header_value("Content-Type"));
    response.set_content(request.target + " " + request.body, "text/plain");
  });
  const int port = server.start();
  HttpTransport transport;
  // The query holds "%2F" and "+" so the echoed target shows the address went out unchanged,
  // without being encoded a second time.
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/echo?a=%2F+b";

  std::set<std::string> ports;
  for (int i = 0; i < 3; ++i) {
    const HttpResponse response = transport.send(
        {"POST", url, {{"x-sent", "valeur"}, {"Content-Type", "application/json"}}, "{\"i\":1}"});
    EXPECT_EQ(response.status, 207);
    EXPECT_EQ(response.statusText, "Multi-Status");
    EXPECT_EQ(response.body, "/echo?a=%2F+b {\"i\":1}") << "the address is sent as encoded";
    EXPECT_EQ(response.headers.at("x-seen"), "valeur|application/json");
    // The client port the server saw is collected from each of the three answers. A single
    // distinct value means the same TCP connection carried all three.
    ports.insert(response.headers.at("X-Port"));
  }
  EXPECT_EQ(ports.size(), 1u) << "one connection serves consecutive requests";
}

// Each request borrows a connection of its own: answers never cross between threads.
TEST(HttpTransport, ServesSeveralThreadsAtOnce) {
  LocalServer server;
  server->Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(request.body, "text/plain");
  });
  const std::string url = "http://127.0.0.1:" + std::to_string(server.start()) + "/echo";
  HttpTransport transport;
  std::vector<std::future<int>> threads;
  for (int t = 0; t < 4; ++t) {
    // Four threads send 25 requests each, and each body is unique, such as "2-17". An answer that
    // went to the wrong thread would not match its body and would leave that thread's count below
    // 25.
    threads.push_back(std::async(std::launch::async, [&, t] {
      int matching = 0;
      for (int i = 0; i < 25; ++i) {
        const std::string body = std::to_string(t) + "-" + std::to_string(i);
        matching += transport.send({"POST", url, {}, body}).body == body ? 1 : 0;
      }
      return matching;
    }));
  }
  for (auto& thread : threads) EXPECT_EQ(thread.get(), 25);
}

TEST(HttpTransport, NoAnswerIsANetworkError) {
  ClosedPortForTest closed;
  // A server that holds the request until the test is over.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  LocalServer silent;
  // The handler waits up to 30 seconds, far beyond the 200 ms read timeout, so the transport gives
  // up first with a read error.
  silent->Get("/", [released](const httplib::Request&, httplib::Response& response) {
    released.wait_for(std::chrono::seconds(30));
    response.set_content("trop tard", "text/plain");
  });
  const int silentPort = silent.start();

  HttpTransportSettings settings;
  settings.readTimeout = std::chrono::milliseconds(200);
  struct Case {
    const char* name;
    std::string url;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"refused", closed.baseUrl() + "/",
       "Le service Vantrel est injoignable. Vérifiez la connexion puis réessayez."},
      {"unresolvable", "http://hote-inexistant.invalid/",
       "Le service Vantrel est injoignable. Vérifiez la connexion puis réessayez."},
      {"no answer in time", "http://127.0.0.1:" + std::to_string(silentPort) + "/",
       "La connexion au service Vantrel a été interrompue. Vérifiez la connexion puis "
       "réessayez."},
      {"not http", "ftp://127.0.0.1/", "L’adresse du service Vantrel n’est pas valide."},
      {"no host", "http:///api", "L’adresse du service Vantrel n’est pas valide."},
  };
  {
    // The transport goes out of scope before the release, so its connections close before the held
    // handler is let go.
    HttpTransport transport(settings);
    for (const auto& test : cases) {
      try {
        transport.send({"GET", test.url, {}, ""});
        ADD_FAILURE() << test.name << ": answered";
      } catch (const NetworkError& error) {
        EXPECT_EQ(error.what(), test.message) << test.name << ": " << error.cause();
        EXPECT_EQ(error.code(), "network_error") << test.name;
      }
    }
  }
  // Lets the held handler return, so the silent server's destructor can stop and join it instead
  // of waiting out the 30 seconds.
  release.set_value();
}

// A self-signed certificate for `host`, and its key.
struct Certificate {
  std::unique_ptr<X509, decltype(&X509_free)> x509{nullptr, X509_free};
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, EVP_PKEY_free};
};

Certificate selfSigned(const std::string& host) {
  Certificate made;
  // Each certificate gets a new P-256 key, which also signs it.
  made.key.reset(EVP_EC_gen("P-256"));
  made.x509.reset(X509_new());
  X509* cert = made.x509.get();
  // Version 2 is X.509 v3, which the extensions below need.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Valid from an hour ago until a day ahead, so small clock differences cannot make it not yet
  // valid.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  X509_set_pubkey(cert, made.key.get());
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(host.c_str()), -1, -1, 0);
  // The issuer is the subject itself, which makes the certificate self-signed.
  X509_set_issuer_name(cert, name);
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
  // The DNS name is what host-name verification matches against. CA:TRUE lets the same certificate
  // be its own trust anchor in an authority file.
  for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "DNS:" + host},
                                   std::pair{NID_basic_constraints, std::string("CA:TRUE")}}) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
  }
  X509_sign(cert, made.key.get(), EVP_sha256());
  return made;
}

std::string writePem(const Certificate& certificate, const std::string& name) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("vantrel-ca-" + std::to_string(getpid()) + "-" + name + ".pem");
  FILE* file = std::fopen(path.c_str(), "w");
  PEM_write_X509(file, certificate.x509.get());
  std::fclose(file);
  return path;
}

TEST(HttpTransport, HttpsAnswersOnlyWithAVerifiedCertificateForTheHost) {
  const Certificate forLocalhost = selfSigned("localhost");
  const Certificate forAnotherHost = selfSigned("ecole.example");
  const std::string localhostAuthority = writePem(forLocalhost, "localhost");
  const std::string otherAuthority = writePem(forAnotherHost, "other");

  struct Case {
    const char* name;
    const Certificate& served;
    std::string trusted;  // authority file; empty: the system's store
    bool answers;
  };
  // Only the first case may answer. The second fails because a self-signed certificate is not in
  // the system's store, the third because "ecole.example" is not "localhost", and the fourth
  // because the served certificate was not issued by the trusted authority.
  const std::vector<Case> cases = {
      {"trusted authority, matching host", forLocalhost, localhostAuthority, true},
      {"self-signed, system store", forLocalhost, "", false},
      {"trusted authority, another host's name", forAnotherHost, otherAuthority, false},
      {"another authority", forLocalhost, otherAuthority, false},
  };
  for (const auto& test : cases) {
    // A new server is made in each case because the served certificate differs. It stops at the
    // end of the iteration.
    LocalServer server(
        std::make_unique<httplib::SSLServer>(test.served.x509.get(), test.served.key.get()));
    server->Get("/me", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("{}", "application/json");
    });
    const int port = server.start();
    HttpTransportSettings settings;
    settings.certificateAuthorityFile = test.trusted;
    HttpTransport transport(settings);
    try {
      const HttpResponse response =
          transport.send({"GET", "https://localhost:" + std::to_string(port) + "/me", {}, ""});
      EXPECT_TRUE(test.answers) << test.name << ": answered " << response.status;
      EXPECT_EQ(response.body, "{}") << test.name;
    } catch (const NetworkError& error) {
      EXPECT_FALSE(test.answers) << test.name << ": " << error.cause();
      // Every refusal must reach the caller as the certificate message, whichever TLS error caused
      // it.
      EXPECT_EQ(error.what(), std::string("Connexion sécurisée au service Vantrel impossible : "
                                          "son certificat n’a pas pu être vérifié."))
          << test.name;
    }
  }
  // EXPECT failures do not end the test, so the temporary authority files are removed in every
  // case.
  std::filesystem::remove(localhostAuthority);
  std::filesystem::remove(otherAuthority);
}

}  // namespace http_transport_test
}  // namespace vantrel
