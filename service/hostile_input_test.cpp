// The service against hostile input over real HTTP: bodies nested too deep, too large,
// compressed or of the wrong type, pushes whose fields have the wrong types, clients that
// trickle their requests, and requests addressed to another host. Each is refused with a 4xx
// (or, inside a push, a refusal of that operation alone) while ordinary requests keep being
// answered promptly and the memory stays bounded. And what another user of the machine could
// read: the data folder and the database are the service's user's alone.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>

#include "service_test_fixture.h"

namespace vantrel::service {
namespace hostile_input_test {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

int connectLoopback(int port) {
  const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(uint16_t(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return sock;
}

class HostileInputTest : public ServiceTest {
 protected:
  // Sends `head` (and `body`) on a new connection and returns the answer's status, or 0 when
  // none comes within `wait`.
  int rawStatus(const std::string& head, const std::string& body = "",
                milliseconds wait = milliseconds(3000)) const {
    const int sock = connectLoopback(port_);
    const std::string text = head + "\r\n" + body;
    if (::send(sock, text.data(), text.size(), MSG_NOSIGNAL) < 0) {
      ::close(sock);
      return 0;
    }
    std::string answer;
    const auto until = Clock::now() + wait;
    while (answer.find("\r\n") == std::string::npos && Clock::now() < until) {
      pollfd entry{sock, POLLIN, 0};
      const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now());
      if (::poll(&entry, 1, int(std::max<int64_t>(left.count(), 1))) <= 0) break;
      char buffer[512];
      const ssize_t n = ::recv(sock, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      answer.append(buffer, size_t(n));
    }
    ::close(sock);
    return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(answer.c_str() + 9) : 0;
  }

  std::string head(const std::string& requestLine, const std::string& headers = "") const {
    return requestLine + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n" + headers;
  }

  // The test process's peak resident memory, in kilobytes: the service runs inside it.
  static long peakMemoryKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
  }

  // Milliseconds a signed-in request takes to be answered, or -1 when it fails.
  long timedMe(const std::string& token) {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(std::chrono::seconds(30));
    const auto start = Clock::now();
    const auto result = client.Get("/api/vantrel/v2/me", {{"Authorization", "Bearer " + token}});
    if (!result || result->status != 200) return -1;
    return long(std::chrono::duration_cast<milliseconds>(Clock::now() - start).count());
  }
};

INSTANTIATE_TEST_SUITE_P(Backends, HostileInputTest, kServiceBackends, backendName);

// Clients that open connections and send their request's head one byte at a time, for ever.
class Tricklers {
 public:
  Tricklers(int port, int count, milliseconds pace) {
    const std::string text =
        "GET /api/vantrel/v2/me HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
        "\r\nX-Slow: ";
    for (int i = 0; i < count; ++i) sockets_.push_back(connectLoopback(port));
    closed_.resize(sockets_.size(), false);
    thread_ = std::thread([this, text, pace] {
      for (size_t sent = 0; !stop_; ++sent) {
        for (size_t i = 0; i < sockets_.size(); ++i) {
          if (closed_[i]) continue;
          const char byte = sent < text.size() ? text[sent] : 'a';
          pollfd entry{sockets_[i], POLLIN, 0};
          // An answer or the end of the connection: the service let go of it.
          if (::poll(&entry, 1, 0) > 0 || ::send(sockets_[i], &byte, 1, MSG_NOSIGNAL) != 1) {
            closed_[i] = true;
            ++closedCount_;
          }
        }
        std::this_thread::sleep_for(pace);
      }
    });
  }
  ~Tricklers() {
    stop_ = true;
    thread_.join();
    for (const int sock : sockets_) ::close(sock);
  }
  int closedCount() const { return closedCount_; }

 private:
  std::vector<int> sockets_;
  std::vector<bool> closed_;
  std::atomic<int> closedCount_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::string nestedArrays(size_t levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

TEST_P(HostileInputTest, DeepLargeAndForeignBodiesAreRefusedAndTheServiceKeepsServing) {
  const std::string token = registerAccount("direction@ecole.bj");
  const std::string school = createSchool(token);
  const long memoryBefore = peakMemoryKb();
  const auto pushOf = [&](const Json& data) {
    return Json{{"schoolId", school},
                {"scopeVersion", 1},
                {"operations", Json::array({upsert("deep", "c-deep", 0, data)})}};
  };
  // Record data nested 100 000 deep: written back by a recursive writer, it overflowed the
  // stack and took the whole process down.
  std::string deepPush = pushOf(Json::object()).dump();
  deepPush.replace(deepPush.find("{}"), 2, nestedArrays(100000));
  std::string deepLogin = nestedArrays(65);
  deepLogin = R"({"identifier":"direction@ecole.bj","password":"x","deviceId":)" + deepLogin + "}";
  struct Case {
    const char* name;
    Reply reply;
    int status;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"push data 100 000 deep", call("POST", "/sync/push", deepPush, token, true), 400,
       "invalid_json"},
      {"push data 70 deep", post("/sync/push", pushOf(Json::parse(nestedArrays(70))), token, true),
       400, "invalid_json"},
      {"sign-in 65 deep", call("POST", "/auth/login", deepLogin), 400, "invalid_json"},
      {"push of 900 KB of [", call("POST", "/sync/push", std::string(900 << 10, '['), token, true),
       400, "invalid_json"},
      {"sign-in of 4 MB of [", call("POST", "/auth/login", std::string(4 << 20, '[')), 413,
       "payload_too_large"},
      {"sign-in of 20 KB", call("POST", "/auth/login", std::string(20 << 10, ' ')), 413,
       "payload_too_large"},
      {"post activation of 8 KB",
       call("POST", "/schools/" + school + "/posts/p1/activate", std::string(8 << 10, ' '), token,
            true),
       413, "payload_too_large"},
      {"push over the service's limit",
       call("POST", "/sync/push", std::string((1 << 20) + 1, ' '), token, true), 413,
       "payload_too_large"},
      {"push without a session", call("POST", "/sync/push", std::string(600 << 10, '['), "", true),
       401, "unauthorized"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(test.reply.status, test.status) << test.name << ": " << test.reply.body.dump();
    EXPECT_EQ(test.reply.body.value("code", ""), test.code) << test.name;
  }
  // A push just under the limit, nested as deep as allowed, still goes through.
  Json deepest = Json::parse(nestedArrays(60));
  const Reply accepted = post("/sync/push", pushOf({{"name", "6e"}, {"nested", deepest}}), token,
                              /*contract=*/true);
  ASSERT_EQ(accepted.status, 200) << accepted.body.dump();
  EXPECT_EQ(accepted.body["acknowledged"].size(), 1u) << accepted.body.dump();
  EXPECT_GE(timedMe(token), 0);
  if (GetParam() == "sqlite") {
    // The refused bodies were never turned into documents: the 4 MB one once took the service
    // from 19 MB to 384 MB. What remains is the test's own strings and the answers.
    EXPECT_LT(peakMemoryKb() - memoryBefore, 64 * 1024)
        << "peak " << peakMemoryKb() << " kB, before " << memoryBefore << " kB";
  }
}

TEST_P(HostileInputTest, RequestsAreRefusedFromTheirHeadBeforeTheirBodyIsRead) {
  const std::string token = registerAccount("direction@ecole.bj");
  const std::string login = "POST /api/vantrel/v2/auth/login";
  const std::string json = "Content-Type: application/json\r\n";
  struct Case {
    const char* name;
    std::string head;
    std::string body;
    int status;
  };
  // No body follows the heads that announce one: an answer shows that the service did not
  // wait for it.
  const std::vector<Case> cases = {
      {"a gigabyte announced", head(login, json + "Content-Length: 1000000000\r\n"), "", 413},
      {"a push without session",
       head("POST /api/vantrel/v2/sync/push", json + "Content-Length: 500000\r\n"), "", 401},
      {"a push with a forged session",
       head("POST /api/vantrel/v2/sync/push", json + "Authorization: Bearer " +
                                                  token.substr(0, token.rfind('.') + 1) +
                                                  "AAAA\r\nContent-Length: 500000\r\n"),
       "", 401},
      {"a body with a GET", head("GET /api/vantrel/v2/me", "Content-Length: 100000\r\n"), "", 413},
      {"text/plain, as a web page sends it without asking",
       head(login, "Content-Type: text/plain\r\nContent-Length: 2\r\n"), "{}", 415},
      {"a form",
       head(login,
            "Content-Type: application/x-www-form-urlencoded\r\n"
            "Content-Length: 3\r\n"),
       "a=b", 415},
      {"no content type", head(login, "Content-Length: 2\r\n"), "{}", 415},
      {"compressed", head(login, json + "Content-Encoding: gzip\r\nContent-Length: 100\r\n"), "",
       415},
      {"two lengths", head(login, json + "Content-Length: 2\r\nContent-Length: 100\r\n"), "{}",
       400},
      {"a chunked sign-in of 1 MB", head(login, json + "Transfer-Encoding: chunked\r\n"),
       [] {
         std::string chunks;
         for (int i = 0; i < 256; ++i) chunks += "1000\r\n" + std::string(4096, ' ') + "\r\n";
         return chunks + "0\r\n\r\n";
       }(),
       413},
      {"a chunked sign-in within limits", head(login, json + "Transfer-Encoding: chunked\r\n"),
       "2\r\n{}\r\n0\r\n\r\n", 400},
  };
  for (const auto& test : cases) {
    const auto start = Clock::now();
    EXPECT_EQ(rawStatus(test.head, test.body), test.status) << test.name;
    EXPECT_LT(Clock::now() - start, milliseconds(2000)) << test.name;
  }
  EXPECT_GE(timedMe(token), 0);
}

TEST_P(HostileInputTest, ALoopbackServiceAnswersOnlyRequestsAddressedToIt) {
  const std::string token = registerAccount("direction@ecole.bj");
  const std::string port = std::to_string(port_);
  const std::string me =
      "GET /api/vantrel/v2/me HTTP/1.1\r\nAuthorization: Bearer " + token + "\r\nHost: ";
  const std::vector<std::pair<std::string, int>> cases = {
      {"127.0.0.1:" + port, 200},
      {"localhost:" + port, 200},
      {"LOCALHOST:" + port, 200},
      {"[::1]:" + port, 200},
      // A page of evil.example whose name was made to point at 127.0.0.1.
      {"evil.example:" + port, 403},
      {"127.0.0.1", 403},
      {"127.0.0.1:1", 403},
      {"127.0.0.1:" + port + "\r\nHost: evil.example", 403},
  };
  for (const auto& [host, status] : cases) EXPECT_EQ(rawStatus(me + host + "\r\n"), status) << host;
  EXPECT_EQ(rawStatus("GET /api/vantrel/v2/me HTTP/1.1\r\nAuthorization: Bearer " + token + "\r\n"),
            403)
      << "no Host";

  // A cross-origin page must ask before sending JSON; the service never grants it.
  httplib::Client client("127.0.0.1", port_);
  const auto preflight = client.Options(
      "/api/vantrel/v2/auth/login",
      {{"Origin", "http://evil.example"}, {"Access-Control-Request-Method", "POST"}});
  ASSERT_TRUE(preflight);
  EXPECT_FALSE(preflight->has_header("Access-Control-Allow-Origin"));

  // Behind a proxy on this machine, requests carry the public address.
  Config config = service_->config();
  config.publicUrl = "https://vantrel.ecole.bj/";
  config.dataDir = folder_ / "behind-proxy";
  SystemClock clock;
  SystemRandom random;
  auto proxied = Service::open(config, clock, random);
  HttpServer server(*proxied);
  const int proxiedPort = server.bind("127.0.0.1", 0);
  std::thread serving([&] { server.serve(); });
  httplib::Client direct("127.0.0.1", proxiedPort);
  for (int i = 0; i < 200 && !direct.Get("/api/vantrel/v2/none"); ++i)
    std::this_thread::sleep_for(milliseconds(5));
  EXPECT_EQ(direct.Get("/api/vantrel/v2/none", {{"Host", "vantrel.ecole.bj"}})->status, 404);
  EXPECT_EQ(direct.Get("/api/vantrel/v2/none", {{"Host", "evil.example"}})->status, 403);
  server.stop();
  serving.join();
}

TEST_P(HostileInputTest, PushFieldsOfTheWrongTypeAreRefusedOneOperationAtATime) {
  service_->commands().add("note.add",
                           {{"payments.record"}, [](CommandContext& command) -> Json {
                              command.put("note", command.aggregateId(), {{"text", "reçu"}});
                              return Json::object();
                            }});
  const std::string token = registerAccount("direction@ecole.bj");
  const std::string school = createSchool(token);
  const Json student = Json{{"mutationId", "s"},
                            {"entityType", "student"},
                            {"entityId", "st-1"},
                            {"operation", "upsert"},
                            {"baseVersion", 0},
                            {"clientUpdatedAt", "2026-12-01T08:00:00.000Z"},
                            {"data", {{"firstName", "Koffi"}, {"status", "active"}}}};
  const Json command =
      Json{{"kind", "command"},   {"mutationId", "k"}, {"commandType", "note.add"},
           {"aggregateId", "n1"}, {"baseVersion", 0},  {"payload", Json::object()}};
  // Each case changes one field of a well-formed operation, which is then refused alone. The
  // service does not type a record's data beyond what its rules read (a `status` that is not
  // text is no archiving): those may go through. Nothing may answer 500 or take the batch
  // down with it.
  struct Case {
    const char* field;
    Json value;
    Json base;
    bool mayGoThrough = false;
  };
  const std::vector<Json> wrongValues = {42, Json::array({"x"}), Json::object({{"a", 1}}), nullptr,
                                         true};
  // The unchanged operations first: each goes through.
  std::vector<Case> cases = {{"", nullptr, student}, {"", nullptr, command}};
  const auto wrongFor = [&](const char* field, const Json& base) {
    const Json& right = base[field];
    for (const Json& value : wrongValues) {
      if (value.type() == right.type() || (value.is_number() && right.is_number())) continue;
      if (std::string(field) == "clientUpdatedAt" && value.is_null()) continue;  // optional
      cases.push_back({field, value, base});
    }
  };
  for (const char* field : {"mutationId", "entityType", "entityId", "operation", "baseVersion",
                            "data", "clientUpdatedAt"})
    wrongFor(field, student);
  for (const char* field : {"mutationId", "commandType", "baseVersion", "payload"})
    wrongFor(field, command);
  for (const Json& value : wrongValues) cases.push_back({"data.status", value, student, true});

  int round = 0;
  for (const auto& test : cases) {
    ++round;
    Json bad = test.base;
    const std::string field = test.field;
    const std::string n = std::to_string(round);
    // Fresh identifiers each round, so that no round depends on another.
    bad["mutationId"] = "bad-" + n;
    bad[bad.contains("entityId") ? "entityId" : "aggregateId"] = "x-" + n;
    if (field.rfind("data.", 0) == 0)
      bad["data"][field.substr(5)] = test.value;
    else if (!field.empty())
      bad[field] = test.value;
    const Reply reply =
        push(token, school,
             Json::array({upsert("before-" + n, "c-before-" + n, 0, {{"name", "6e"}}), bad,
                          upsert("after-" + n, "c-after-" + n, 0, {{"name", "5e"}})}));
    const std::string name = field + " = " + test.value.dump();
    ASSERT_EQ(reply.status, 200) << name << ": " << reply.body.dump();
    const size_t acknowledged = reply.body["acknowledged"].size();
    if (field.empty() || (test.mayGoThrough && acknowledged == 3)) {
      EXPECT_EQ(acknowledged, 3u) << name << ": " << reply.body.dump();
      continue;
    }
    EXPECT_EQ(acknowledged, 2u) << name << ": " << reply.body.dump();
    if (reply.body["rejected"].size() != 1u) {
      ADD_FAILURE() << name << " was not refused: " << reply.body.dump();
      continue;
    }
    const std::string code = reply.body["rejected"][0].value("code", "");
    EXPECT_TRUE(code == "invalid_operation" || code == "permission_denied") << name << ": " << code;
  }

  // The push's own fields: the whole push is refused, with a 4xx.
  const Json one = Json::array({upsert("m", "c-1", 0, {{"name", "6e"}})});
  const std::vector<std::pair<const char*, Json>> bodies = {
      {"schoolId as a number", {{"schoolId", 42}, {"scopeVersion", 1}, {"operations", one}}},
      {"schoolId as an object",
       {{"schoolId", {{"id", school}}}, {"scopeVersion", 1}, {"operations", one}}},
      {"scopeVersion as text", {{"schoolId", school}, {"scopeVersion", "1"}, {"operations", one}}},
      {"scopeVersion as an array",
       {{"schoolId", school}, {"scopeVersion", Json::array()}, {"operations", one}}},
      {"operations as an object",
       {{"schoolId", school}, {"scopeVersion", 1}, {"operations", Json::object()}}},
      {"operations as text", {{"schoolId", school}, {"scopeVersion", 1}, {"operations", "[]"}}},
      {"no operations", {{"schoolId", school}, {"scopeVersion", 1}}},
  };
  for (const auto& [name, body] : bodies) {
    const Reply reply = post("/sync/push", body, token, /*contract=*/true);
    EXPECT_GE(reply.status, 400) << name << ": " << reply.body.dump();
    EXPECT_LT(reply.status, 500) << name << ": " << reply.body.dump();
  }
  EXPECT_GE(timedMe(token), 0);
}

TEST_P(HostileInputTest, TricklingClientsNeitherHoldTheWorkersNorKeepTheirConnections) {
  if (GetParam() != "sqlite") GTEST_SKIP() << "the connection handling does not depend on it";
  const std::string token = registerAccount("direction@ecole.bj");
  {
    // More slow clients than the library's default pool: a normal request is still answered.
    Tricklers slow(port_, 16, milliseconds(500));
    std::this_thread::sleep_for(milliseconds(500));
    for (int i = 0; i < 3; ++i) {
      const long ms = timedMe(token);
      EXPECT_GE(ms, 0);
      EXPECT_LT(ms, 2000) << "while 16 clients trickle";
    }
  }
  {
    // A pool of two and a head deadline of one second: the slow clients are let go of within
    // the deadline, and a normal request gets through after them.
    ConnectionLimits limits;
    limits.workers = 2;
    limits.headDeadline = milliseconds(1000);
    HttpServer tight(*service_, nullptr, limits);
    const int port = tight.bind("127.0.0.1", 0);
    std::thread serving([&] { tight.serve(); });
    Tricklers slow(port, 2, milliseconds(200));
    const auto start = Clock::now();
    while (slow.closedCount() < 2 && Clock::now() - start < milliseconds(4000))
      std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(slow.closedCount(), 2);
    EXPECT_LT(Clock::now() - start, milliseconds(3000));
    httplib::Client client("127.0.0.1", port);
    const auto answer = client.Get("/api/vantrel/v2/me", {{"Authorization", "Bearer " + token}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    tight.stop();
    serving.join();
  }
}

TEST_P(HostileInputTest, TheDataFolderAndTheDatabaseAreReadableByTheServiceAlone) {
  if (GetParam() != "sqlite") GTEST_SKIP() << "a PostgreSQL server keeps its own files";
  const auto modeOf = [](const fs::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? int(status.st_mode & 0777) : -1;
  };
  // Written to, so that SQLite has made its -wal and -shm files.
  registerAccount("direction@ecole.bj");
  const fs::path database = folder_ / "vantrel-server.sqlite";
  EXPECT_EQ(modeOf(folder_), 0700);
  for (const char* suffix : {"", "-wal", "-shm"})
    EXPECT_EQ(modeOf(database.string() + suffix), 0600) << suffix;

  // Left open to others by an earlier version: tightened when opened.
  const fs::path older = folder_ / "older";
  fs::create_directories(older);
  fs::permissions(older, fs::perms(0755));
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const fs::path file = (older / "vantrel-server.sqlite").string() + suffix;
    std::ofstream(file).close();
    fs::permissions(file, fs::perms(0644));
  }
  Config config = service_->config();
  config.dataDir = older;
  SystemClock clock;
  SystemRandom random;
  const auto reopened = Service::open(config, clock, random);
  EXPECT_EQ(modeOf(older), 0700);
  for (const char* suffix : {"", "-wal", "-shm"})
    EXPECT_EQ(modeOf((older / "vantrel-server.sqlite").string() + suffix), 0600) << suffix;
}

}  // namespace hostile_input_test
}  // namespace vantrel::service
