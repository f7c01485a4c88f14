#pragma once
// The fixture of the service's tests over real HTTP. A test file derives its own suite from
// ServiceTest and instantiates it for both backends:
//   class AuthTest : public ServiceTest {};
//   INSTANTIATE_TEST_SUITE_P(Backends, AuthTest, kServiceBackends, backendName);

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "http/http_server.h"
#include "storage/postgres_connection.h"

namespace vantrel::service {

namespace fs = std::filesystem;

// The service over real HTTP on loopback, on a fresh data folder; tests talk to it as the
// client does. Each test runs against SQLite and, when VANTREL_TEST_POSTGRES names a server
// (scripts/test starts a throwaway one), against PostgreSQL in a database of its own.
class ServiceTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    static int counter = 0;
    folder_ = fs::temp_directory_path() /
              ("vantrel-service-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    fs::remove_all(folder_);
    Config config;
    config.dataDir = folder_;
    if (GetParam() == "postgres") {
      const char* server = std::getenv("VANTREL_TEST_POSTGRES");
      if (!server || !*server) GTEST_SKIP() << "VANTREL_TEST_POSTGRES is not set";
      adminUrl_ = server;
      database_ = "vantrel_test_" + std::to_string(getpid()) + "_" + std::to_string(counter);
      PostgresConnection(adminUrl_).run("CREATE DATABASE " + database_, {}, nullptr);
      config.database = adminUrl_.substr(0, adminUrl_.rfind('/') + 1) + database_;
    }
    config.passwordIterations = 1000;  // the stored count is what verification uses
    config.maxBodyBytes = 1 << 20;
    config_ = config;
    startService();
  }
  // Opens the service on the configured database and serves it on a fresh port.
  void startService() {
    service_ = Service::open(config_, clock_, random_);
    http_ = std::make_unique<HttpServer>(*service_);
    port_ = http_->bind("127.0.0.1", 0);
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { http_->serve(); });
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client_->set_tcp_nodelay(true);
    // Wait until the server answers.
    for (int i = 0; i < 200 && !client_->Get("/api/vantrel/v2/none"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  void TearDown() override {
    stopService();
    if (!database_.empty())
      PostgresConnection(adminUrl_).run("DROP DATABASE " + database_, {}, nullptr);
    fs::remove_all(folder_);
  }
  void stopService() {
    if (http_) {
      http_->stop();
      thread_.join();
    }
    http_.reset();
    service_.reset();
  }
  // A new service process on the same data: nothing kept in memory survives.
  void restartService() {
    stopService();
    startService();
  }

  struct Reply {
    int status = 0;
    Json body;
  };

  Reply call(const std::string& method, const std::string& path, const std::string& body = "",
             const std::string& token = "", bool contract = false) {
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    if (contract) {
      headers.emplace("X-Vantrel-Contract", "2.1");
      headers.emplace("X-Vantrel-Client", "vantrel-web/0.3.2");
    }
    const std::string url = "/api/vantrel/v2" + path;
    httplib::Result result = method == "GET" ? client_->Get(url, headers)
                             : method == "PATCH"
                                 ? client_->Patch(url, headers, body, "application/json")
                                 : client_->Post(url, headers, body, "application/json");
    if (!result) return {};
    return {result->status,
            Json::parse(result->body.empty() ? "{}" : result->body, nullptr, false)};
  }
  Reply post(const std::string& path, const Json& body, const std::string& token = "",
             bool contract = false) {
    return call("POST", path, body.dump(), token, contract);
  }

  // Registers an account and returns its access token.
  std::string registerAccount(const std::string& email) {
    const Reply reply = post("/auth/register", {{"firstName", "Aïcha"},
                                                {"lastName", "HOUNKPÈ"},
                                                {"email", email},
                                                {"password", "motdepasse-sûr"},
                                                {"deviceId", "device-1"}});
    EXPECT_EQ(reply.status, 201) << reply.body.dump();
    return reply.body.value("accessToken", "");
  }

  std::string createSchool(const std::string& token) {
    const Reply reply =
        post("/schools", {{"name", "CEG Les Lauriers"}, {"city", "Cotonou"}}, token);
    EXPECT_EQ(reply.status, 201) << reply.body.dump();
    return reply.body["school"].value("schoolId", "");
  }

  // An upsert of a record as a device sends it.
  static Json upsertOf(const std::string& mutationId, const std::string& type,
                       const std::string& id, Json data, int64_t base = 0) {
    return Json{{"mutationId", mutationId}, {"entityType", type},
                {"entityId", id},           {"operation", "upsert"},
                {"baseVersion", base},      {"clientUpdatedAt", "2026-12-01T08:00:00.000Z"},
                {"data", std::move(data)}};
  }
  static Json upsert(const std::string& mutationId, const std::string& id, int64_t base,
                     Json data) {
    return upsertOf(mutationId, "class", id, std::move(data), base);
  }
  // The data of an active post of a system role: `pinHash` null for none, `sections` empty
  // for all.
  static Json postData(const std::string& label, const std::string& roleKey, Json pinHash,
                       Json sections = Json::array()) {
    return Json{
        {"label", label},     {"roleId", "role-" + roleKey},   {"roleKey", roleKey},
        {"status", "active"}, {"pinHash", std::move(pinHash)}, {"sectionIds", std::move(sections)}};
  }

  Reply push(const std::string& token, const std::string& schoolId, Json operations,
             int64_t scopeVersion = 1) {
    return post(
        "/sync/push",
        {{"schoolId", schoolId}, {"scopeVersion", scopeVersion}, {"operations", operations}}, token,
        /*contract=*/true);
  }

  Config config_;
  ShiftedClockForTest clock_;  // the machine's time unless a test moves it
  SystemRandom random_;
  fs::path folder_;
  std::unique_ptr<Service> service_;
  std::unique_ptr<HttpServer> http_;
  std::unique_ptr<httplib::Client> client_;
  std::thread thread_;
  int port_ = 0;
  std::string adminUrl_;
  std::string database_;
};

inline const auto kServiceBackends = ::testing::Values("sqlite", "postgres");
inline std::string backendName(const ::testing::TestParamInfo<std::string>& info) {
  return info.param;
}

}  // namespace vantrel::service
