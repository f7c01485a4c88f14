/*
 * Tests the local API server end to end over real loopback connections. A fixture builds the
 * server with a binder of one echo method, an in-memory brotli-compressed interface and a file
 * registry, binds a free port and runs serve() on its own thread; each test then speaks HTTP to it
 * through the library's client, or through a raw socket when headers must be seen exactly as sent.
 * Most tests are tables of cases, each named with SCOPED_TRACE. The hosted and files fixtures
 * derive from the base one to add an allowed origin or a temporary folder. Log lines arrive on the
 * server's threads and are gathered under a mutex with a condition variable, so tests can wait for
 * them.
 */
#include "local_api/local_api_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "local_api/brotli.h"
#include "local_api/content_types.h"
#include "rpc/rpc_binder.h"
#include "support/random.h"

namespace vantrel {
namespace local_api_server_test {

using namespace std::chrono_literals;

// A small interface, each file compressed and typed as the embedding tool does it.
class TestAssets final : public AssetSource {
 public:
  // Each entry's asset points into the entry itself: the map's key, its type string and its
  // compressed bytes. This holds because std::map nodes do not move after insertion, and because
  // the asset is filled only after compressed has its final content. The fifth value passed is the
  // uncompressed size, content.size().
  explicit TestAssets(const std::map<std::string, std::string>& files) {
    for (const auto& [path, content] : files) {
      Entry& entry = entries_[path];
      entry.contentType = contentTypeForPath(path);
      entry.compressed = brotliCompress(content);
      entry.asset = {entries_.find(path)->first, entry.contentType,
                     reinterpret_cast<const unsigned char*>(entry.compressed.data()),
                     entry.compressed.size(), content.size()};
    }
  }

  // Exact lookup with no fallback: an unknown path gives null, and answering unknown paths with
  // /index.html is left to the server.
  const EmbeddedAsset* find(std::string_view path) const override {
    const auto found = entries_.find(std::string(path));
    return found == entries_.end() ? nullptr : &found->second.asset;
  }

 private:
  // Owns the storage that asset points to; a copied Entry's asset would still point at the
  // original's strings.
  struct Entry {
    std::string contentType;
    std::string compressed;
    EmbeddedAsset asset{};
  };
  std::map<std::string, Entry> entries_;
};

// The page expected for / and for every unknown path, compared byte for byte when brotli is not
// accepted.
const std::string kIndex = "<!doctype html><html lang=\"fr\"><title>Vantrel</title></html>";

// Deterministic binary bytes, zeros included: i*7 walks all 256 byte values because 7 is odd, and
// i/251 shifts the pattern every 251 bytes. For i = 0 the byte is 0; for i = 37 it is 259 & 0xFF =
// 3.
std::string binaryBytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// Built once and shared by the fixture and the assertions, so the expected bodies are the very
// strings that were compressed; the PNG, font and icon entries hold binary bytes.
const std::map<std::string, std::string>& interfaceFiles() {
  static const std::map<std::string, std::string> files = {
      {"/index.html", kIndex},
      {"/assets/index-4f1c2a9b.js", "import { createApp } from './vue-1b2c3d4e.js';\n"},
      {"/assets/index-8d2e11aa.css", "body { font-family: 'Inter', sans-serif; }\n"},
      {"/assets/logo-1a2b3c4d.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"},
      {"/assets/eleve-5e6f7a8b.png", "\x89PNG\r\n\x1a\n" + binaryBytes(300)},
      {"/assets/police-9c0d1e2f.woff2", "wOF2" + binaryBytes(5000)},
      {"/version.json", "{\"version\":\"0.3.2\"}"},
      {"/manifest.webmanifest", "{\"name\":\"Vantrel\"}"},
      {"/favicon.ico", binaryBytes(64)},
  };
  return files;
}

// The value of one header of the answer to `request`, as it was sent: the HTTP library's
// client percent-decodes the header values it reads.
std::string rawHeader(int port, const std::string& request, const std::string& name) {
  // Raw HTTP over a blocking socket; a refused connection returns a marker string instead of
  // failing, so the comparison shows it.
  const int connection = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(connection);
    return "(pas de connexion)";
  }
  ::send(connection, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  char buffer[4096];
  ssize_t n = 0;
  // Reads only until the blank line that ends the headers; any body is left unread when the socket
  // closes.
  while (answer.find("\r\n\r\n") == std::string::npos &&
         (n = ::recv(connection, buffer, sizeof buffer, 0)) > 0) {
    answer.append(buffer, static_cast<size_t>(n));
  }
  ::close(connection);
  // The leading CRLF anchors the match at the start of a header line, so the status line, or a
  // header whose name merely ends with `name`, is not matched. The match is case-sensitive and
  // finds the first such header.
  const std::string field = "\r\n" + name + ": ";
  const size_t start = answer.find(field);
  if (start == std::string::npos) return "(absent)";
  const size_t from = start + field.size();
  // When no CRLF follows (headers cut short), npos - from is huge and substr takes the rest of the
  // answer.
  return answer.substr(from, answer.find("\r\n", from) - from);
}

// Exact bodies of the 403 and 401 refusals; tests compare bodies byte for byte, so any change of
// wording or key order breaks them.
const std::string kForbidden = R"({"error":{"message":"Requête refusée.","code":"forbidden"}})";
const std::string kUnauthorized =
    R"({"error":{"message":"Accès local refusé.","code":"unauthorized"}})";

// A local API server on a free loopback port with a binder of one method ("test.echo", which
// answers its parameters), serving on its own thread; the lines it logs are kept.
class LocalApiTest : public ::testing::Test {
 protected:
  // `hostedOrigin`: the one other origin let in, none when empty.
  explicit LocalApiTest(const std::string& hostedOrigin = "")
      : assets_(interfaceFiles()),
        files_(random_),
        server_(binder_, hub_, files_, assets_, random_, [this](const std::string& line) {
          // Runs on the server's threads; the line is pushed and notified under the lock, so
          // logLines sees each new line.
          std::lock_guard lock(logMutex_);
          log_.push_back(line);
          logged_.notify_all();
        }) {
    // The only method registered; since it echoes params, a result shows exactly what the binder
    // received.
    binder_.add("test.echo", [](const Json& params) { return params; });
    // Set before bind and serve, as allowHostedOrigin requires.
    if (!hostedOrigin.empty()) server_.allowHostedOrigin(hostedOrigin);
    // Port 0 asks for any free port; a failure throws during construction, so no test runs against
    // a dead port.
    port_ = server_.bind(0);
    if (port_ <= 0) throw std::runtime_error("no loopback port for the local API");
    // serve() blocks until stop(), hence its own thread.
    thread_ = std::thread([this] { server_.serve(); });
  }
  // Stops and joins before the members are destroyed; destroying a joinable std::thread would call
  // std::terminate.
  ~LocalApiTest() override { stopServer(); }

  // Returns at once after a join, because the thread is then no longer joinable; the destructor
  // relies on this when a test has already stopped the server.
  void stopServer() {
    if (!thread_.joinable()) return;
    server_.stop();
    thread_.join();
  }

  // A fresh client per request. URL encoding is off so targets such as /?cl%65= and //evil.example
  // reach the server as written. Decompression is off so Content-Encoding and brotli bodies can be
  // checked as sent.
  httplib::Client client() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_url_encode(false);
    client.set_decompress(false);
    // A stalled answer fails the request after thirty seconds instead of hanging the test.
    client.set_read_timeout(30, 0);
    return client;
  }

  // The Host value the server accepts, for raw requests that bypass the client.
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  const std::string& secret() const { return server_.secret(); }
  httplib::Headers withSecret() const { return {{"X-Vantrel-Secret", secret()}}; }

  // `headers` may replace Host, as RefusesForeignHostAndOrigin does with foreign names.
  httplib::Result rpc(const std::string& body, const httplib::Headers& headers,
                      const std::string& path = "/local/rpc") const {
    return client().Post(path.c_str(), headers, body, "application/json");
  }

  // Waits until `count` lines were logged (a line is written once its answer has gone out).
  std::vector<std::string> logLines(size_t count) {
    std::unique_lock lock(logMutex_);
    // Gives up after 30 s and returns what has arrived, so a missing line shows as a mismatch
    // rather than a hang.
    logged_.wait_for(lock, 30s, [&] { return log_.size() >= count; });
    return log_;
  }

  // C++ builds members in declaration order and destroys them in reverse. So everything server_
  // refers to, including the log state its lambda uses, exists before it and outlives it. The
  // order of the initializer list does not change this.
  SystemRandom random_;
  RpcBinder binder_;
  EventHub hub_;
  TestAssets assets_;
  FileRegistry files_;
  std::mutex logMutex_;
  std::condition_variable logged_;
  std::vector<std::string> log_;
  LocalApiServer server_;
  int port_ = 0;
  std::thread thread_;
};

TEST_F(LocalApiTest, RpcNeedsTheSecret) {
  const std::string s = secret();
  std::string wrong = s;
  // Changes only the last digit, giving a value of the right length that differs in one place: '0'
  // becomes '1', anything else becomes '0'.
  wrong.back() = wrong.back() == '0' ? '1' : '0';
  struct Case {
    const char* name;
    httplib::Headers headers;
    std::string path;
    int status;
  };
  // Every case sends the same echo call; only how, or whether, the secret travels differs. Without
  // a hosted origin, a key in the query of a POST counts for nothing.
  const std::vector<Case> cases = {
      {"sans secret", {}, "/local/rpc", 401},
      {"en-tête", {{"X-Vantrel-Secret", s}}, "/local/rpc", 200},
      {"cookie", {{"Cookie", "vantrel_secret=" + s}}, "/local/rpc", 200},
      {"cookie parmi d’autres",
       {{"Cookie", "theme=sombre; vantrel_secret=" + s + "; lang=fr"}},
       "/local/rpc",
       200},
      {"en-tête faux", {{"X-Vantrel-Secret", wrong}}, "/local/rpc", 401},
      {"en-tête tronqué", {{"X-Vantrel-Secret", s.substr(0, s.size() - 1)}}, "/local/rpc", 401},
      {"en-tête allongé", {{"X-Vantrel-Secret", s + "0"}}, "/local/rpc", 401},
      {"en-tête vide", {{"X-Vantrel-Secret", ""}}, "/local/rpc", 401},
      {"cookie faux", {{"Cookie", "vantrel_secret=" + wrong}}, "/local/rpc", 401},
      {"cookie d’un autre nom", {{"Cookie", "vantrel_secret_ancien=" + s}}, "/local/rpc", 401},
      {"clé dans l’adresse", {}, "/local/rpc?cle=" + s, 401},
  };
  // Refusals must carry the exact 401 body and successes the echoed params, so no case can pass
  // through an unrelated error.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = rpc(R"({"method":"test.echo","params":{"n":1}})", c.headers, c.path);
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, c.status);
    EXPECT_EQ(result->body, c.status == 200 ? R"({"result":{"n":1}})" : kUnauthorized);
  }
}

TEST_F(LocalApiTest, EveryLocalRouteNeedsTheSecret) {
  // Any path under /local/, even one with no route, is refused with 401 rather than 404.
  for (const char* path : {"/local/events", "/local/files/0123456789abcdef", "/local/inconnue"}) {
    SCOPED_TRACE(path);
    const auto result = client().Get(path);
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, 401);
    EXPECT_EQ(result->body, kUnauthorized);
  }
}

TEST_F(LocalApiTest, PageAddressTradesTheKeyForTheCookie) {
  const std::string s = secret();
  struct Case {
    std::string target;
    std::string location;
  };
  // The redirect drops only the cle parameter and keeps the others in their order; a
  // percent-encoded parameter name is still recognised.
  const std::vector<Case> cases = {
      {"/?cle=" + s, "/"},
      {"/app/eleves?cle=" + s + "&onglet=2", "/app/eleves?onglet=2"},
      {"/app/eleves?onglet=2&cle=" + s + "&tri=nom", "/app/eleves?onglet=2&tri=nom"},
      {"/?cl%65=" + s, "/"},
      // Browsers read "//" and "/\" as the start of another host: never an address elsewhere.
      {"//evil.example/path?cle=" + s, "/"},
      {"/\\evil.example?cle=" + s, "/"},
      {"//evil.example?cle=" + s + "&x=1", "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const auto page = client().Get(c.target.c_str());
    ASSERT_TRUE(page) << httplib::to_string(page.error());
    // 303 makes the browser follow with a GET, and the Location is always a path on this server.
    EXPECT_EQ(page->status, 303);
    EXPECT_EQ(page->get_header_value("Location"), c.location);
    const std::string cookie = page->get_header_value("Set-Cookie");
    // HttpOnly hides the cookie from page scripts, and SameSite=Strict keeps requests started by
    // other sites from carrying it.
    EXPECT_EQ(cookie, "vantrel_secret=" + s + "; HttpOnly; SameSite=Strict; Path=/");

    // Sends back only name=value, as a browser would, to show that the cookie set here opens
    // /local/rpc.
    const auto call = rpc(R"({"method":"test.echo","params":{}})",
                          {{"Cookie", cookie.substr(0, cookie.find(';'))}});
    ASSERT_TRUE(call) << httplib::to_string(call.error());
    EXPECT_EQ(call->status, 200);
  }

  // A wrong key is still stripped and redirected, but no cookie is set.
  const auto wrongKey = client().Get("/app?cle=0123&x=1");
  ASSERT_TRUE(wrongKey) << httplib::to_string(wrongKey.error());
  EXPECT_EQ(wrongKey->status, 303);
  EXPECT_EQ(wrongKey->get_header_value("Location"), "/app?x=1");
  EXPECT_FALSE(wrongKey->has_header("Set-Cookie"));
}

TEST_F(LocalApiTest, RefusesForeignHostAndOrigin) {
  const std::string port = std::to_string(port_);
  // A port that surely differs from the server's, wrapping 65535 around to 1.
  const std::string otherPort = std::to_string(port_ == 65535 ? 1 : port_ + 1);
  struct Case {
    const char* name;
    std::string host;
    std::string origin;  // empty: none
    bool allowed;
  };
  // Both loopback names pass, with or without a matching Origin. A missing port, another port,
  // https or the opaque origin null are refused.
  const std::vector<Case> cases = {
      {"127.0.0.1", "127.0.0.1:" + port, "", true},
      {"localhost", "localhost:" + port, "", true},
      {"même origine 127.0.0.1", "127.0.0.1:" + port, "http://127.0.0.1:" + port, true},
      {"même origine localhost", "localhost:" + port, "http://localhost:" + port, true},
      {"nom d’un autre site", "attaquant.example:" + port, "", false},
      {"autre port", "127.0.0.1:" + otherPort, "", false},
      {"sans port", "127.0.0.1", "", false},
      {"origine d’un autre site", "127.0.0.1:" + port, "http://attaquant.example", false},
      {"origine https", "127.0.0.1:" + port, "https://127.0.0.1:" + port, false},
      {"origine d’un autre port", "127.0.0.1:" + port, "http://127.0.0.1:" + otherPort, false},
      {"origine opaque", "127.0.0.1:" + port, "null", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // identity keeps the page body uncompressed, so it can be compared to kIndex.
    httplib::Headers headers = {{"Host", c.host}, {"Accept-Encoding", "identity"}};
    if (!c.origin.empty()) headers.emplace("Origin", c.origin);
    const auto page = client().Get("/", headers);
    ASSERT_TRUE(page) << httplib::to_string(page.error());
    EXPECT_EQ(page->status, c.allowed ? 200 : 403);
    EXPECT_EQ(page->body, c.allowed ? kIndex : kForbidden);

    // The secret does not make up for a foreign name or origin.
    headers.emplace("X-Vantrel-Secret", secret());
    const auto call = rpc(R"({"method":"test.echo","params":{}})", headers);
    ASSERT_TRUE(call) << httplib::to_string(call.error());
    EXPECT_EQ(call->status, c.allowed ? 200 : 403);
    EXPECT_EQ(call->body, c.allowed ? R"({"result":{}})" : kForbidden);
  }
}

// The desktop window showing the school's hosted copy of the interface.
class LocalApiHostedTest : public LocalApiTest {
 protected:
  LocalApiHostedTest() : LocalApiTest("https://ecole.example") {}
};

TEST_F(LocalApiHostedTest, TheHostedOriginReachesTheLocalRoutesOnly) {
  const std::string hosted = "https://ecole.example";
  // The preflight carries no secret and is answered without one.
  const auto preflight = client().Options(
      "/local/rpc", {{"Origin", hosted},
                     {"Access-Control-Request-Method", "POST"},
                     {"Access-Control-Request-Headers", "content-type,x-vantrel-secret"},
                     {"Access-Control-Request-Private-Network", "true"}});
  ASSERT_TRUE(preflight) << httplib::to_string(preflight.error());
  // 204 echoing the origin, listing the two request headers allowed, and granting the
  // private-network access the preflight asked for.
  EXPECT_EQ(preflight->status, 204);
  EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"), hosted);
  EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Headers"),
            "Content-Type, X-Vantrel-Secret");
  EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Private-Network"), "true");

  httplib::Headers headers = {{"Origin", hosted}, {"X-Vantrel-Secret", secret()}};
  const auto call = rpc(R"({"method":"test.echo","params":{"n":2}})", headers);
  ASSERT_TRUE(call) << httplib::to_string(call.error());
  EXPECT_EQ(call->status, 200);
  EXPECT_EQ(call->body, R"({"result":{"n":2}})");
  // Actual answers carry Access-Control-Allow-Origin too; without it the browser would hide the
  // body from the page.
  EXPECT_EQ(call->get_header_value("Access-Control-Allow-Origin"), hosted);

  // A stream or a file is asked for by a GET that cannot carry headers: the key in the address.
  const auto file =
      client().Get("/local/files/0123456789abcdef?cle=" + secret(), {{"Origin", hosted}});
  ASSERT_TRUE(file) << httplib::to_string(file.error());
  // 404 rather than 401 shows that the key in the address was accepted; the id is simply not
  // registered.
  EXPECT_EQ(file->status, 404);

  struct Case {
    const char* name;
    std::string method;
    std::string path;
    std::string origin;
    bool secretHeader;
    int status;
  };
  // A key in the query counts only on a GET, and the hosted origin may not load interface pages.
  // The origin must match in scheme, host and port, and a preflight from another origin is
  // refused.
  const std::vector<Case> refused = {
      {"sans secret", "POST", "/local/rpc", hosted, false, 401},
      {"clé dans l’adresse d’un POST", "POST", "/local/rpc?cle=" + secret(), hosted, false, 401},
      {"page de l’interface", "GET", "/", hosted, true, 403},
      {"autre origine", "POST", "/local/rpc", "https://autre.example", true, 403},
      {"autre port", "POST", "/local/rpc", "https://ecole.example:8443", true, 403},
      {"http au lieu de https", "POST", "/local/rpc", "http://ecole.example", true, 403},
      {"pré-vol d’une autre origine", "OPTIONS", "/local/rpc", "https://autre.example", false, 403},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    httplib::Headers h = {{"Origin", c.origin}};
    if (c.secretHeader) h.emplace("X-Vantrel-Secret", secret());
    // Dispatches each row by its method; a POST row's body has no params, which does not matter
    // since every row expects a refusal.
    httplib::Result result = c.method == "GET"    ? client().Get(c.path, h)
                             : c.method == "POST" ? rpc(R"({"method":"test.echo"})", h, c.path)
                                                  : client().Options(c.path, h);
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, c.status);
  }
}

TEST_F(LocalApiTest, RpcRoundTrip) {
  const auto echo =
      rpc(R"({"method":"test.echo","params":{"nom":"Élève « Adé »","n":3}})", withSecret());
  ASSERT_TRUE(echo) << httplib::to_string(echo.error());
  EXPECT_EQ(echo->status, 200);
  // Accents and guillemets come back byte for byte in UTF-8.
  EXPECT_EQ(echo->get_header_value("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(echo->body, R"({"result":{"nom":"Élève « Adé »","n":3}})");

  // The binder's refusals come through with their status.
  struct Case {
    std::string body;
    int status;
    const char* code;
  };
  // Parameters nested 100 000 deep, echoed back, overflowed the stack of the program.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // An unknown method gives 404. A body that is not JSON, params that are not an object, and deep
  // nesting give 400 invalid_params. deep.substr(99937, 126) takes the last 63 '[' and the first
  // 63 ']', a balanced array nested 63 deep, which is also refused.
  for (const Case& c :
       {Case{R"({"method":"test.inconnue","params":{}})", 404, "unknown_method"},
        Case{"pas du JSON", 400, "invalid_params"},
        Case{R"({"method":"test.echo","params":[1]})", 400, "invalid_params"},
        Case{R"({"method":"test.echo","params":{"a":)" + deep + "}}", 400, "invalid_params"},
        Case{R"({"method":"test.echo","params":{"a":)" + deep.substr(99937, 126) + "}}", 400,
             "invalid_params"}}) {
    // Only the first 60 characters, so the 200 000-character body does not flood the trace.
    SCOPED_TRACE(c.body.substr(0, 60));
    const auto result = rpc(c.body, withSecret());
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, c.status);
    EXPECT_EQ(Json::parse(result->body)["error"]["code"], c.code);
  }
}

TEST_F(LocalApiTest, EventStreamDeliversPublishedEvents) {
  std::string contentType;
  std::string received;
  const auto result = client().Get(
      "/local/events", withSecret(),
      [&](const httplib::Response& response) {
        contentType = response.get_header_value("Content-Type");
        return true;
      },
      [&](const char* data, size_t size) {
        // The stream opens with a comment, once the page's subscription is in place.
        if (received.empty()) {
          // Published on the first chunk only, while received is still empty.
          hub_.publish("vantrel-sync-state", Json{{"state", "synced"}, {"pending", 0}});
          hub_.publish("vantrel:data-changed", Json{{"scope", "students"}});
        }
        received.append(data, size);
        // Returning false once the end of the second event is seen cancels the request, which is
        // why the result is Canceled.
        return received.find("students\"}\n\n") == std::string::npos;
      });
  EXPECT_EQ(result.error(), httplib::Error::Canceled);  // the page closed it
  EXPECT_EQ(contentType, "text/event-stream");
  // Each event is an "event:" line and a "data:" line, then a blank line, with the JSON keys kept
  // in order; the stream starts with the ": ouvert" comment.
  EXPECT_EQ(received,
            ": ouvert\n\n"
            "event: vantrel-sync-state\ndata: {\"state\":\"synced\",\"pending\":0}\n\n"
            "event: vantrel:data-changed\ndata: {\"scope\":\"students\"}\n\n");
}

TEST_F(LocalApiTest, EventStreamUnsubscribesWhenThePageGoes) {
  const auto result =
      client().Get("/local/events", withSecret(), [](const char*, size_t) { return false; });
  EXPECT_EQ(result.error(), httplib::Error::Canceled);
  // The server learns that the page went away when it next writes to it.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  // Publishing again and again forces writes; the sleep keeps the loop from spinning while the
  // server notices the closed socket.
  while (server_.openEventStreamsForTest() != 0 && std::chrono::steady_clock::now() < deadline) {
    hub_.publish("vantrel:data-changed", Json{{"scope", "students"}});
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(server_.openEventStreamsForTest(), 0u);
}

TEST_F(LocalApiTest, StopEndsOpenEventStreams) {
  // No keep-alive comment would wake the stream before the test's time runs out.
  server_.setKeepAliveIntervalForTest(std::chrono::hours(24));
  std::mutex mutex;
  std::condition_variable opened;
  std::string received;
  // Starts as an error, so a page thread that never assigns it leaves the assertions failing.
  httplib::Result result{nullptr, httplib::Error::Unknown};
  std::thread page([&] {
    // The receiver always returns true, so only the server can end the stream.
    result = client().Get("/local/events", withSecret(), [&](const char* data, size_t size) {
      std::lock_guard lock(mutex);
      received.append(data, size);
      opened.notify_all();
      return true;
    });
  });
  {
    std::unique_lock lock(mutex);
    // Waits for the opening comment, so stop() is called while the stream is open.
    opened.wait(lock, [&] { return !received.empty(); });
  }
  stopServer();
  page.join();
  // The stream was ended properly, not cut.
  ASSERT_TRUE(result) << httplib::to_string(result.error());
  EXPECT_EQ(result->status, 200);
  // Nothing follows the opening comment: stop sent only the last chunk.
  EXPECT_EQ(received, ": ouvert\n\n");
  EXPECT_EQ(server_.openEventStreamsForTest(), 0u);
}

class LocalApiFilesTest : public LocalApiTest {
 protected:
  LocalApiFilesTest() {
    // The process id and the fixture's address keep the folders of parallel tests and processes
    // apart.
    folder_ = std::filesystem::temp_directory_path() /
              ("vantrel-local-api-" + std::to_string(getpid()) + "-" +
               std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(folder_);
  }
  // remove_all deletes the folder along with everything the tests wrote into it.
  ~LocalApiFilesTest() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    const auto path = folder_ / name;
    // Binary mode keeps every byte as given; the temporary stream closes at the end of the
    // statement, so the file is complete before it is registered.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::filesystem::path folder_;
};

TEST_F(LocalApiFilesTest, ServesRegisteredFilesAsDownloads) {
  struct Case {
    std::string downloadName;
    std::string contentType;
    std::string bytes;
    std::string disposition;
  };
  // In the quoted filename, each non-ASCII character and each double quote becomes one '_'.
  // filename* keeps the UTF-8 name percent-encoded, a space as %20 and a quote as %22.
  const std::vector<Case> cases = {
      {"Reçu n°1 « Adé ».pdf", "application/pdf", "%PDF-1.4\n" + binaryBytes(1000),
       "attachment; filename=\"Re_u n_1 _ Ad_ _.pdf\"; "
       "filename*=UTF-8''Re%C3%A7u%20n%C2%B01%20%C2%AB%20Ad%C3%A9%20%C2%BB.pdf"},
      // Larger than one read of the server: the pieces must follow each other.
      {"devis \"final\".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
       binaryBytes(300 * 1024),
       "attachment; filename=\"devis _final_.xlsx\"; filename*=UTF-8''devis%20%22final%22.xlsx"},
      {"vide.csv", "text/csv; charset=utf-8", "",
       "attachment; filename=\"vide.csv\"; filename*=UTF-8''vide.csv"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.downloadName);
    const std::string id = files_.registerFile(write("fichier" + std::to_string(++n), c.bytes),
                                               c.downloadName, c.contentType);
    httplib::Headers headers = withSecret();
    // Offering gzip and br shows that downloads are not compressed, whatever the client accepts.
    headers.emplace("Accept-Encoding", "gzip, br");
    const auto result = client().Get(("/local/files/" + id).c_str(), headers);
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->get_header_value("Content-Type"), c.contentType);
    EXPECT_EQ(rawHeader(port_,
                        "GET /local/files/" + id + " HTTP/1.1\r\nHost: " + host() +
                            "\r\nX-Vantrel-Secret: " + secret() + "\r\nConnection: close\r\n\r\n",
                        "Content-Disposition"),
              c.disposition);
    EXPECT_FALSE(result->has_header("Content-Encoding"));
    // Comparing with == keeps 300 KiB of bytes out of any failure message; the size is printed
    // instead.
    EXPECT_TRUE(result->body == c.bytes) << result->body.size() << " bytes";
  }
}

TEST_F(LocalApiFilesTest, UnknownOrVanishedFileIsNotFound) {
  const auto gone = write("parti.pdf", "%PDF");
  const std::string goneId = files_.registerFile(gone, "parti.pdf", "application/pdf");
  // Deleted after registering, so this id is known but its file is gone; it must get the same 404
  // as an id never registered.
  std::filesystem::remove(gone);
  for (const std::string& id : {std::string("0123456789abcdef0123456789abcdef"), goneId}) {
    SCOPED_TRACE(id);
    const auto result = client().Get(("/local/files/" + id).c_str(), withSecret());
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, 404);
    EXPECT_EQ(result->body, R"({"error":{"message":"Fichier introuvable.","code":"not_found"}})");
  }
}

TEST_F(LocalApiTest, AssetsHaveTheirTypeCachePolicyAndEncoding) {
  const std::string html = "text/html; charset=utf-8";
  // One year in seconds, 365 × 86 400 = 31 536 000, for the files under /assets/.
  const std::string longCache = "public, max-age=31536000, immutable";
  struct Case {
    std::string path;
    std::string servedFile;
    std::string contentType;
    std::string cacheControl;
  };
  const std::vector<Case> cases = {
      {"/", "/index.html", html, "no-cache"},
      {"/index.html", "/index.html", html, "no-cache"},
      {"/assets/index-4f1c2a9b.js", "/assets/index-4f1c2a9b.js", "text/javascript; charset=utf-8",
       longCache},
      {"/assets/index-8d2e11aa.css", "/assets/index-8d2e11aa.css", "text/css; charset=utf-8",
       longCache},
      {"/assets/logo-1a2b3c4d.svg", "/assets/logo-1a2b3c4d.svg", "image/svg+xml", longCache},
      {"/assets/eleve-5e6f7a8b.png", "/assets/eleve-5e6f7a8b.png", "image/png", longCache},
      {"/assets/police-9c0d1e2f.woff2", "/assets/police-9c0d1e2f.woff2", "font/woff2", longCache},
      {"/version.json", "/version.json", "application/json; charset=utf-8", "no-cache"},
      {"/manifest.webmanifest", "/manifest.webmanifest", "application/manifest+json; charset=utf-8",
       "no-cache"},
      {"/favicon.ico", "/favicon.ico", "image/x-icon", "no-cache"},
      // The interface's own routes, and anything else unknown, get the page.
      {"/app/eleves/42", "/index.html", html, "no-cache"},
      {"/assets/absent-00000000.js", "/index.html", html, "no-cache"},
  };
  struct Encoding {
    const char* acceptEncoding;
    bool brotli;
  };
  // '*' counts as accepting br, "br;q=0" refuses it even though it is listed, and an empty header
  // gets the raw bytes.
  const std::vector<Encoding> encodings = {
      {"gzip, deflate, br", true}, {"br", true}, {"*", true},
      {"gzip, deflate", false},    {"", false},  {"br;q=0, gzip", false},
  };
  for (const auto& c : cases) {
    for (const auto& e : encodings) {
      SCOPED_TRACE(c.path + " avec Accept-Encoding: " + e.acceptEncoding);
      const auto result = client().Get(c.path.c_str(), {{"Accept-Encoding", e.acceptEncoding}});
      ASSERT_TRUE(result) << httplib::to_string(result.error());
      EXPECT_EQ(result->status, 200);
      EXPECT_EQ(result->get_header_value("Content-Type"), c.contentType);
      EXPECT_EQ(result->get_header_value("Cache-Control"), c.cacheControl);
      // The expected bytes come from the table the assets were built from; brotliDecompress is
      // given the uncompressed size up front.
      const std::string& expected = interfaceFiles().at(c.servedFile);
      if (e.brotli) {
        EXPECT_EQ(result->get_header_value("Content-Encoding"), "br");
        EXPECT_EQ(brotliDecompress(result->body, expected.size()), expected);
      } else {
        EXPECT_FALSE(result->has_header("Content-Encoding"));
        EXPECT_TRUE(result->body == expected) << result->body.size() << " bytes";
      }
    }
  }
}

TEST_F(LocalApiTest, LogsOneLinePerRpcCallAndNeverTheSecret) {
  const std::string s = secret();
  // Only /local/rpc calls log. The page-address GET and the refused event stream add nothing, so
  // the five RPC calls give five lines. A method named by the secret is logged as "(inconnue)",
  // and a foreign Host as "-".
  client().Get(("/?cle=" + s).c_str());
  client().Get("/local/events");
  rpc(R"({"method":"test.echo","params":{"motDePasse":"Secret123"}})", withSecret());
  rpc(R"({"method":"test.echo","params":{}})", {{"Cookie", "vantrel_secret=" + s}});
  rpc(R"({"method":"test.echo","params":{}})", {{"X-Vantrel-Secret", s + "0"}});
  rpc(R"({"method":")" + s + R"(","params":{}})", withSecret());
  rpc(R"({"method":"test.echo","params":{}})", {{"Host", "attaquant.example"}});

  // Each line once its answer has gone out: the order of two connections' lines may vary.
  std::vector<std::string> lines = logLines(5);
  for (auto& line : lines) {
    EXPECT_EQ(line.find(s), std::string::npos) << line;
    EXPECT_EQ(line.find("Secret123"), std::string::npos) << line;
    std::smatch duration;
    // Each line ends with a duration in milliseconds with one decimal; it varies, so it is cut off
    // before the comparison.
    EXPECT_TRUE(std::regex_search(line, duration, std::regex(R"( [0-9]+\.[0-9] ms$)"))) << line;
    line = duration.prefix();
  }
  // Sorting makes the comparison independent of the order in which the lines arrived.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"rpc (inconnue) 404", "rpc - 401", "rpc - 403",
                                             "rpc test.echo 200", "rpc test.echo 200"}));
}

}  // namespace local_api_server_test
}  // namespace vantrel
