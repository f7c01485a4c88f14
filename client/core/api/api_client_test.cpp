// The service client against the real service on loopback (vantrel-server in this process,
// over HTTP), and against a canned server for answers the real service never gives.

#include "api/api_client.h"

#include <gtest/gtest.h>

#include "api/base_url.h"
#include "api/http_transport.h"
#include "api/url_encoding.h"
#include "testing/loopback_service.h"

namespace vantrel {
namespace api_client_test {

// Only the device identifier is set, so registration sends the other fields from their defaults;
// the body check in the address test expects deviceName "Vantrel Web", platform "web" for the
// empty platform, and appVersion "0.3.2-web".
const DeviceDescriptor kDevice = [] {
  DeviceDescriptor device;
  device.deviceId = "7f0c1d2e-0000-4000-8000-000000000001";
  return device;
}();
// Accented names and password carry UTF-8 through the JSON bodies; displayName is left empty and
// is sent as "", and the first test expects the service to answer it as last name then first name,
// "HOUNKPÈ Aïcha".
const Registration kDirector = [] {
  Registration registration;
  registration.firstName = "Aïcha";
  registration.lastName = "HOUNKPÈ";
  registration.email = "aicha.hounkpe@ecole.bj";
  registration.password = "motdepasse-sûr";
  return registration;
}();

// One outbox entry for a new class: baseVersion 0 means no prior version is expected, and each
// call must get its own mutationId and entityId or the service would see a repeat. The same shape
// is used both inside a push's operations and as a lone command entry.
Json classUpsert(const std::string& mutationId, const std::string& id, const std::string& name) {
  return Json{{"mutationId", mutationId}, {"entityType", "class"},
              {"entityId", id},           {"operation", "upsert"},
              {"baseVersion", 0},         {"clientUpdatedAt", "2026-12-01T08:00:00.000Z"},
              {"data", {{"name", name}}}};
}

// What a raised VantrelApiError carried, or what was answered, as one line.
template <typename Operation>
std::string outcomeOf(Operation&& operation) {
  // Only VantrelApiError is turned into text, as status, [code], message and details; an error
  // without details therefore ends in "{}". Any other exception, NetworkError included, escapes
  // and fails the calling test.
  try {
    return "answer " + operation().dump();
  } catch (const VantrelApiError& error) {
    return "error " + std::to_string(error.status()) + " [" + error.code() + "] " + error.what() +
           " " + error.details().dump();
  }
}

// Signs up the Direction on a fresh service and hands back a signed-in client and a school.
struct SignedIn {
  // The registration answer is already a session, so its access token is set before createSchool,
  // which needs a signed-in client; the returned school identifier is converted from JSON to a
  // string.
  explicit SignedIn(Transport& transport, const std::string& baseUrl) : client(transport, baseUrl) {
    client.setAccessToken(
        client.registerAccount(kDirector, kDevice)["accessToken"].get<std::string>());
    school = client.createSchool("CEG Les Lauriers", "Cotonou", "Bénin")["school"]["schoolId"];
  }
  ApiClient client;
  std::string school;
};

TEST(ApiClient, SignsInCreatesASchoolAndSyncsWithTheService) {
  LoopbackServiceForTest service;
  HttpTransport transport;
  ApiClient client(transport, service.baseUrl());

  const Json registered = client.registerAccount(kDirector, kDevice);
  EXPECT_EQ(registered["account"]["displayName"], "HOUNKPÈ Aïcha");
  EXPECT_EQ(registered["deviceId"], kDevice.deviceId);
  // A wrong password comes back as 401 invalid_credentials with empty details, and no token is set
  // by it.
  EXPECT_EQ(outcomeOf([&] { return client.login(kDirector.email, "mauvais", kDevice); }),
            "error 401 [invalid_credentials] Adresse e-mail ou mot de passe incorrect. {}");
  // The identifier differs in case from the registered address and still signs in, so the service
  // matches it without regard to case.
  const Json session = client.login("AICHA.hounkpe@ecole.bj", kDirector.password, kDevice);
  ASSERT_TRUE(session["accessToken"].is_string()) << session.dump();
  client.setAccessToken(session["accessToken"].get<std::string>());

  EXPECT_EQ(client.me()["account"]["email"], kDirector.email);
  const std::string school =
      client.createSchool("CEG Les Lauriers", "Cotonou", "Bénin")["school"]["schoolId"];
  const Json schools = client.schools()["schools"];
  ASSERT_EQ(schools.size(), 1u) << schools.dump();
  EXPECT_EQ(schools[0]["schoolId"], school);
  EXPECT_EQ(schools[0]["name"], "CEG Les Lauriers");
  EXPECT_EQ(schools[0]["state"], "ready");
  // A freshly created school reports scope version 1 through the membership in /me.
  EXPECT_EQ(client.currentScopeVersion(school), 1);
  EXPECT_EQ(client.bootstrap(school)["records"], Json::array());

  const Json pushed = client.push(
      school, Json::array({classUpsert("m1", "c1", "CM1"), classUpsert("m2", "c2", "CM2")}));
  ASSERT_EQ(pushed["acknowledged"].size(), 2u) << pushed.dump();
  EXPECT_EQ(pushed["acknowledged"][1]["entityId"], "c2");
  EXPECT_EQ(pushed["acknowledged"][1]["version"], 1);
  EXPECT_EQ(pushed["rejected"], Json::array());

  // A limit of 1 returns the first of the two changes with hasMore; that page's cursor is then
  // passed as `after`, and the default limit of 200 fetches the rest, ending at cursor 2 after two
  // changes.
  const Json page = client.pull(school, 0, 1);
  EXPECT_EQ(page["changes"].size(), 1u);
  EXPECT_EQ(page["hasMore"], true);
  const Json rest = client.pull(school, page["cursor"].get<int64_t>());
  ASSERT_EQ(rest["changes"].size(), 1u) << rest.dump();
  EXPECT_EQ(rest["changes"][0]["data"]["name"], "CM2");
  EXPECT_EQ(rest["hasMore"], false);
  EXPECT_EQ(rest["cursor"], 2);
  EXPECT_EQ(client.bootstrap(school)["records"].size(), 2u);

  // An unknown commandType is not a failed request: the answer succeeds and lists the entry under
  // rejected with code invalid_operation.
  const Json command = client.command(school, Json{{"kind", "command"},
                                                   {"mutationId", "k1"},
                                                   {"commandType", "inconnu"},
                                                   {"aggregateId", "p1"},
                                                   {"baseVersion", 0},
                                                   {"payload", Json::object()}});
  EXPECT_EQ(command["rejected"],
            Json::parse(R"([{"mutationId":"k1","code":"invalid_operation"}])"));

  // The refresh token from the login session yields a new access token that still reaches the
  // school list.
  const Json refreshed = client.refresh(session["refreshToken"]);
  client.setAccessToken(refreshed["accessToken"].get<std::string>());
  EXPECT_EQ(client.schools()["schools"].size(), 1u);
  // With the token cleared, the service refuses the same call with 401 unauthorized.
  client.setAccessToken(std::nullopt);
  EXPECT_EQ(outcomeOf([&] { return client.schools(); }),
            "error 401 [unauthorized] Connectez-vous pour continuer. {}");
}

// One line per request: method, address after the service prefix (the whole address when it
// does not start with it) with the school's identifier as {school}, then "auth" for a bearer
// token and "contract" for both contract headers with their values; "no-json" when the
// content type is missing.
std::string describe(const std::vector<HttpRequest>& requests, const std::string& prefix,
                     const std::string& school) {
  // Builds a leading newline so the raw-string expectation can start on its own line.
  std::string out = "\n";
  for (const auto& request : requests) {
    const auto header = [&](const char* name) {
      const auto found = request.headers.find(name);
      return found == request.headers.end() ? std::string() : found->second;
    };
    // rfind with position 0 is a starts-with test: only addresses under the prefix are shortened.
    std::string url =
        request.url.rfind(prefix, 0) == 0 ? request.url.substr(prefix.size()) : request.url;
    // Every occurrence of the school identifier is replaced, both in the path and in query
    // strings.
    for (size_t at; (at = url.find(school)) != std::string::npos;)
      url.replace(at, school.size(), "{school}");
    out += request.method + " " + url;
    // Every request, GETs included, is expected to carry the JSON content type; the marker shows
    // any that does not.
    if (header("Content-Type") != "application/json") out += " no-json";
    // A request counts as authenticated only when its bearer value starts with "ey", which the
    // service's access tokens do, so an empty or cleared token adds no marker.
    if (header("Authorization").rfind("Bearer ey", 0) == 0) out += " auth";
    const std::string contract = header("X-Vantrel-Contract"), client = header("X-Vantrel-Client");
    // Both headers must match the client's constants exactly; a partial or different pair is
    // written out with its values so that a mismatch shows in the expected text.
    if (contract == "2.1" && client == "vantrel-web/0.3.2") {
      out += " contract";
    } else if (!contract.empty() || !client.empty()) {
      out += " contract?" + contract + "," + client;
    }
    out += "\n";
  }
  return out;
}

TEST(ApiClient, SendsEachOperationToItsAddressWithTheContractHeadersOnlyWhenSyncScoped) {
  LoopbackServiceForTest service;
  HttpTransport http;
  RecordingTransportForTest recording(http);
  // The base address setting as it may be written: blanks around, a trailing slash.
  ApiClient client(recording, "  " + service.baseUrl() + "/ \n");
  // Only the service's refusals are swallowed; a NetworkError would still fail the test.
  const auto attempt = [](auto&& operation) {
    try {
      operation();
    } catch (const VantrelApiError&) {
      // refusals of the service are expected here; only the requests matter
    }
  };

  client.registerAccount(kDirector, kDevice);
  client.requestPasswordReset(kDirector.email);
  // A wrong reset code is refused, but the request is still recorded.
  attempt([&] { client.resetPassword(kDirector.email, "000000", "nouveau-mot"); });
  const Json session = client.login(kDirector.email, kDirector.password, kDevice);
  client.setAccessToken(session["accessToken"].get<std::string>());
  client.me();
  const std::string school = client.createSchool("CEG", "Parakou", "Bénin")["school"]["schoolId"];
  // The scope version is read with a GET /me that carries the contract headers, unlike the plain
  // me() call.
  EXPECT_EQ(client.currentScopeVersion(school), 1);
  client.schools();
  client.listPosts(school);
  // The post identifier is encoded as one path component, so the space, slash and é become
  // poste%201%2F%C3%A9.
  attempt([&] { client.activatePost(school, "poste 1/é", "4821"); });
  client.lockPost(school);
  client.bootstrap(school);
  // Without a limit, the query carries limit=200; bootstrap and pull are sync requests yet are
  // expected without the contract headers.
  client.pull(school, 0);
  // Both push and command first read the scope version, so each is recorded as a GET /me followed
  // by a POST /sync/push.
  client.push(school, Json::array({classUpsert("m1", "c1", "CM1")}));
  client.command(school, classUpsert("m2", "c2", "CM2"));
  // The legacy identifier is encoded into a path outside the v2 sync routes, and the request is
  // sent without the contract headers.
  attempt([&] { client.migrateLegacySchool("ancienne école"); });
  AccountChange change;
  change.firstName = kDirector.firstName;
  change.lastName = kDirector.lastName;
  change.email = kDirector.email;
  // The wrong current password makes the service refuse, and the empty newPassword must be left
  // out of the body.
  change.currentPassword = "faux";
  attempt([&] { client.updateAccount(change); });
  client.refresh(session["refreshToken"]);
  // An empty string clears the token like nullopt, so the last GET /me goes out with no
  // Authorization marker.
  client.setAccessToken("");
  attempt([&] { client.me(); });

  // 21 requests: the 17 calls above plus one scope-version read each for createSchool's check,
  // push and command; the bodies below are picked by index in that order.
  const std::vector<HttpRequest> requests = recording.requests();
  EXPECT_EQ(describe(requests, service.baseUrl() + "/api/vantrel/v2", school), R"(
POST /auth/register
POST /auth/password/forgot
POST /auth/password/reset
POST /auth/login
GET /me auth
POST /schools auth
GET /me auth contract
GET /schools auth
GET /schools/{school}/posts auth contract
POST /schools/{school}/posts/poste%201%2F%C3%A9/activate auth contract
POST /schools/{school}/posts/lock auth contract
GET /sync/bootstrap?schoolId={school} auth
GET /sync/pull?schoolId={school}&after=0&limit=200 auth
GET /me auth contract
POST /sync/push auth contract
GET /me auth contract
POST /sync/push auth contract
POST /legacy/v1/schools/ancienne%20%C3%A9cole/migrate auth
PATCH /auth/account auth
POST /auth/refresh auth
GET /me
)");

  // The bodies: JSON objects with the fields of each operation, nothing for a GET.
  ASSERT_EQ(requests.size(), 21u);
  // Parses a recorded body; used only for requests whose body is JSON, since the GETs send an
  // empty body.
  const auto body = [&](size_t index) { return Json::parse(requests[index].body); };
  EXPECT_EQ(body(0), Json({{"firstName", "Aïcha"},
                           {"lastName", "HOUNKPÈ"},
                           {"email", "aicha.hounkpe@ecole.bj"},
                           {"password", "motdepasse-sûr"},
                           {"displayName", ""},
                           {"deviceId", kDevice.deviceId},
                           {"deviceName", "Vantrel Web"},
                           {"platform", "web"},
                           {"appVersion", "0.3.2-web"}}));
  EXPECT_EQ(body(3)["identifier"], kDirector.email);
  EXPECT_EQ(body(3)["deviceName"], "Vantrel Web");
  // Activation sends only the pin; the school and post identifiers travel in the address.
  EXPECT_EQ(body(9), Json({{"pin", "4821"}}));
  // A POST without fields still sends an empty JSON object, while the bootstrap GET that follows
  // sends nothing.
  EXPECT_EQ(requests[10].body, "{}");
  EXPECT_EQ(requests[11].body, "");
  // The push body carries the scope version 1 read just before it, next to the school and the
  // operations array.
  EXPECT_EQ(body(14), Json({{"schoolId", school},
                            {"scopeVersion", 1},
                            {"operations", Json::array({classUpsert("m1", "c1", "CM1")})}}));
  // A command is sent through the same push address with its single entry wrapped in the
  // operations array.
  EXPECT_EQ(body(16)["operations"], Json::array({classUpsert("m2", "c2", "CM2")}));
  EXPECT_FALSE(body(18).contains("newPassword"));
}

// The Direction's other device grants a role: the service raises the school's scope version,
// as it does for any change of posts or role grants.
Json roleGrant(int n) {
  // Distinct mutation, entity and role identifiers per n make each grant a new record, so every
  // call raises the school's scope version once more.
  return Json{{"mutationId", "grant-" + std::to_string(n)},
              {"entityType", "role_permissions"},
              {"entityId", "role-" + std::to_string(n)},
              {"operation", "upsert"},
              {"baseVersion", 0},
              {"clientUpdatedAt", "2026-12-01T08:00:00.000Z"},
              {"data", {{"roleKey", "administration"}, {"permissions", Json::array()}}}};
}

// A scope version relative to `v`: "v", "v+1", …
std::string relative(int64_t version, int64_t v) {
  // Expects `version` at or above `v`: 7 against 5 gives "v+2", and an equal version gives "v".
  return version == v ? "v" : "v+" + std::to_string(version - v);
}

// The requests as "GET /me" or "push v+1" (the scope version sent, relative to `v`), joined
// with " | ".
std::string pushSequence(const std::vector<HttpRequest>& requests, int64_t v) {
  // Every request that is not a GET is read as a push and its body parsed for scopeVersion, so
  // only /me reads and pushes may pass through the recorder here.
  std::string out;
  for (const auto& request : requests) {
    if (!out.empty()) out += " | ";
    out += request.method == "GET"
               ? "GET /me"
               : "push " + relative(Json::parse(request.body)["scopeVersion"].get<int64_t>(), v);
  }
  return out;
}

TEST(ApiClient, PushIsSentOnceMoreWhenTheServiceReportsANewScopeVersion) {
  LoopbackServiceForTest service;
  HttpTransport http;
  SignedIn director(http, service.baseUrl());
  const std::string school = director.school;
  int grants = 0;
  int scopeChangesLeft = 0;
  // The director's client sends over the bare transport, so its grants are neither recorded nor
  // intercepted; only the secretariat's requests are.
  RecordingTransportForTest recording(http);
  // Changes the scope on the service for real, after this client has read its scope version
  // and before its push arrives.
  recording.beforeSend = [&](const HttpRequest& request) {
    // Runs before each recorded request goes out: before a POST with changes left, the director
    // pushes a grant, so the service's version moves past the one the secretariat has just read
    // from /me.
    if (request.method == "POST" && scopeChangesLeft > 0) {
      --scopeChangesLeft;
      director.client.push(school, Json::array({roleGrant(++grants)}));
    }
  };
  // The secretariat signs in to the same account through the director's client; login returns a
  // second session without changing the director's token.
  ApiClient secretariat(recording, service.baseUrl());
  secretariat.setAccessToken(
      director.client.login(kDirector.email, kDirector.password, kDevice)["accessToken"]
          .get<std::string>());

  struct Case {
    const char* name;
    // Counts the secretariat POSTs that are each preceded by a grant; 2 means both the first push
    // and its resend are overtaken.
    int scopeChanges;  // before how many of the pushes that follow
    bool asCommand;
    std::string expected;  // v: the scope version before the case
  };
  const std::vector<Case> cases = {
      {"changed once: sent again with the new version", 1, false,
       "GET /me | push v | push v+1 → acknowledged 1"},
      {"changed again before the second push: no third", 2, false,
       "GET /me | push v | push v+1 → error 409 scope_changed, service at v+2"},
      {"a command is not sent again", 1, true,
       "GET /me | push v → error 409 scope_changed, service at v+1"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& test = cases[i];
    // Read anew for each case, because each earlier case raised the service's version: in the
    // second case, the first push is refused at v+1 and the resend at v+2.
    const int64_t v = director.client.currentScopeVersion(school);
    recording.clear();
    scopeChangesLeft = test.scopeChanges;
    // Per-case identifiers keep an entry acknowledged in an earlier case from being seen again.
    const Json entry = classUpsert("case-" + std::to_string(i), "c" + std::to_string(i), "6e");
    std::string outcome;
    try {
      const Json answer = test.asCommand ? secretariat.command(school, entry)
                                         : secretariat.push(school, Json::array({entry}));
      outcome = "acknowledged " + std::to_string(answer["acknowledged"].size());
    } catch (const VantrelApiError& error) {
      outcome = "error " + std::to_string(error.status()) + " " + error.code() + ", service at " +
                relative(error.details()["scopeVersion"].get<int64_t>(), v);
    }
    const auto requests = recording.requests();
    EXPECT_EQ(pushSequence(requests, v) + " → " + outcome, test.expected) << test.name;
    // Three requests mean the push was resent; its text from the operations field onward must
    // match the first push.
    if (requests.size() == 3) {
      EXPECT_EQ(requests[1].body.substr(requests[1].body.find("\"operations\"")),
                requests[2].body.substr(requests[2].body.find("\"operations\"")))
          << test.name << ": the same operations both times";
    }
  }
}

// Answers the service never gives in these shapes, from a server that sends exactly the bytes
// given.
TEST(ApiClient, ReadsErrorAnswersOfEitherShapeAndFallsBackToTheStatusText) {
  // Exact bytes from a canned server cover answer shapes the real service does not send: per
  // field, a top-level value comes first and a value inside "error" fills the gaps; an empty
  // message, a non-string code or non-object details count as absent; without a message the status
  // text is used, and "Requête impossible" when that is blank too.
  struct Case {
    const char* name;
    std::string statusLine;
    std::string body;
    std::string expected;
  };
  // Seventy-two arrays inside the object already exceed the allowed depth, so such a success body
  // reads as unreadable and becomes {}; an error nested too deep loses even its message "Conflit"
  // and falls back to the status text.
  const std::vector<Case> cases = {
      {"top level", "HTTP/1.1 403 Forbidden",
       R"({"message":"Accès refusé.","code":"permission_denied","details":{"post":"p1"}})",
       R"(error 403 [permission_denied] Accès refusé. {"post":"p1"})"},
      {"inside error", "HTTP/1.1 409 Conflict",
       R"({"error":{"message":"Vos droits ont changé.","code":"scope_changed","details":{"scopeVersion":3}}})",
       R"(error 409 [scope_changed] Vos droits ont changé. {"scopeVersion":3})"},
      {"top level first, each field on its own", "HTTP/1.1 400 Bad Request",
       R"({"message":"Haut","error":{"message":"Bas","code":"bas","details":{"b":1}}})",
       R"(error 400 [bas] Haut {"b":1})"},
      {"empty or mistyped fields are absent", "HTTP/1.1 422 Unprocessable Entity",
       R"({"message":"","code":7,"details":[1],"error":{"message":"Imbriqué"}})",
       "error 422 [] Imbriqué {}"},
      {"HTML page: the status text", "HTTP/1.1 502 Bad Gateway", "<html><body>nginx</body></html>",
       "error 502 [] Bad Gateway {}"},
      {"nothing at all", "HTTP/1.1 500 ", "", "error 500 [] Requête impossible {}"},
      {"redirect is not success", "HTTP/1.1 302 Found", "", "error 302 [] Found {}"},
      {"empty success", "HTTP/1.1 204 No Content", "", "answer {}"},
      {"unreadable success", "HTTP/1.1 200 OK", "<html></html>", "answer {}"},
      {"success that is not an object", "HTTP/1.1 200 OK", "[1,2]", "answer {}"},
      {"success", "HTTP/1.1 200 OK", R"({"schools":[]})", R"(answer {"schools":[]})"},
      // Nested too deep to be written back without overflowing the stack: unreadable.
      {"success nested 100 000 deep", "HTTP/1.1 200 OK",
       R"({"schools":)" + std::string(100000, '[') + std::string(100000, ']') + "}", "answer {}"},
      {"success a level deeper than an answer may", "HTTP/1.1 200 OK",
       R"({"schools":)" + std::string(72, '[') + std::string(72, ']') + "}", "answer {}"},
      {"error nested too deep", "HTTP/1.1 409 Conflict",
       R"({"message":"Conflit","details":)" + std::string(100000, '[') + std::string(100000, ']') +
           "}",
       "error 409 [] Conflict {}"},
  };
  for (const auto& test : cases) {
    // Each case gets its own server, transport and client, so no state carries over between cases.
    CannedHttpServerForTest server([&](const std::string&) {
      return CannedHttpServerForTest::response(test.statusLine, test.body);
    });
    HttpTransport transport;
    ApiClient client(transport, server.baseUrl());
    EXPECT_EQ(outcomeOf([&] { return client.schools(); }), test.expected) << test.name;
  }
}

TEST(ApiClient, ReadsTheScopeVersionFromTheMembershipOfTheSchool) {
  struct Case {
    const char* name;
    std::string school;
    std::string memberships;
    std::string expected;
  };
  // The first membership with a matching school is used; an absent or zero version gives 1, a
  // version given as text is read as a number, and a numeric school identifier matches its decimal
  // text.
  const std::vector<Case> cases = {
      {"given", "s1",
       R"([{"schoolId":"autre","scopeVersion":9},{"schoolId":"s1","scopeVersion":4}])", "4"},
      {"absent", "s1", R"([{"schoolId":"s1"}])", "1"},
      {"zero", "s1", R"([{"schoolId":"s1","scopeVersion":0}])", "1"},
      {"as text", "s1", R"([{"schoolId":"s1","scopeVersion":"6"}])", "6"},
      {"school identifier as a number", "12", R"([{"schoolId":12,"scopeVersion":2}])", "2"},
      {"no membership", "s1", R"([{"schoolId":"autre","scopeVersion":9}])",
       "Votre accès à cet établissement est introuvable."},
      {"no list", "s1", "null", "Votre accès à cet établissement est introuvable."},
  };
  for (const auto& test : cases) {
    CannedHttpServerForTest server([&](const std::string&) {
      return CannedHttpServerForTest::response("HTTP/1.1 200 OK",
                                               R"({"memberships":)" + test.memberships + "}");
    });
    HttpTransport transport;
    ApiClient client(transport, server.baseUrl());
    std::string outcome;
    try {
      // No token is set: the canned server answers regardless, and only UserError is turned into
      // the outcome.
      outcome = std::to_string(client.currentScopeVersion(test.school));
    } catch (const UserError& error) {
      outcome = error.what();
    }
    EXPECT_EQ(outcome, test.expected) << test.name;
  }
}

TEST(ApiClient, PushIsSentOnceMoreOnlyForAScopeChangeWithAUsableVersion) {
  // Every push is refused with this status line and body; the scope version read is 4.
  struct Case {
    const char* name;
    std::string statusLine;
    std::string body;
    std::string expected;
  };
  // Only a 409 whose code is scope_changed, at the top level or inside "error", with a
  // details.scopeVersion that is a JSON number above 0 leads to the resend; text, zero, negative
  // versions, another code or another status do not.
  const std::string conflict = "HTTP/1.1 409 Conflict";
  const std::vector<Case> cases = {
      {"usable", conflict, R"({"code":"scope_changed","details":{"scopeVersion":5}})",
       "push 4 | push 5"},
      {"usable inside error", conflict,
       R"({"error":{"code":"scope_changed","details":{"scopeVersion":6}}})", "push 4 | push 6"},
      {"no details", conflict, R"({"code":"scope_changed"})", "push 4"},
      {"version as text", conflict, R"({"code":"scope_changed","details":{"scopeVersion":"5"}})",
       "push 4"},
      {"version zero", conflict, R"({"code":"scope_changed","details":{"scopeVersion":0}})",
       "push 4"},
      {"negative version", conflict, R"({"code":"scope_changed","details":{"scopeVersion":-2}})",
       "push 4"},
      {"another code", conflict, R"({"code":"version_conflict","details":{"scopeVersion":5}})",
       "push 4"},
      {"another status", "HTTP/1.1 400 Bad Request",
       R"({"code":"scope_changed","details":{"scopeVersion":5}})", "push 4"},
  };
  for (const auto& test : cases) {
    CannedHttpServerForTest server([&](const std::string& requestLine) {
      // The /me read is answered with version 4, so the first push always carries 4; every POST is
      // refused, so even a resent push ends in the raised error.
      if (requestLine.rfind("GET", 0) == 0) {
        return CannedHttpServerForTest::response(
            "HTTP/1.1 200 OK", R"({"memberships":[{"schoolId":"s1","scopeVersion":4}]})");
      }
      return CannedHttpServerForTest::response(test.statusLine, test.body);
    });
    HttpTransport http;
    RecordingTransportForTest recording(http);
    ApiClient client(recording, server.baseUrl());
    EXPECT_THROW(client.push("s1", Json::array()), VantrelApiError) << test.name;
    std::string pushes;
    for (const auto& request : recording.requests()) {
      if (request.method != "POST") continue;
      if (!pushes.empty()) pushes += " | ";
      // The version is dumped as JSON, so a number appears as 4 rather than as quoted text.
      pushes += "push " + Json::parse(request.body)["scopeVersion"].dump();
    }
    EXPECT_EQ(pushes, test.expected) << test.name;
  }
}

// Nothing listens on the port, so no status exists; the error must be a NetworkError with status 0
// and never an invented VantrelApiError.
TEST(ApiClient, NoAnswerIsANetworkErrorNotAnApiError) {
  ClosedPortForTest closed;
  HttpTransport transport;
  ApiClient client(transport, closed.baseUrl());
  for (const auto& [name, operation] : std::vector<std::pair<const char*, std::function<void()>>>{
           {"me", [&] { client.me(); }},
           {"push", [&] { client.push("s1", Json::array()); }},
       }) {
    try {
      operation();
      ADD_FAILURE() << name << ": answered";
    } catch (const VantrelApiError& error) {
      ADD_FAILURE() << name << ": an answer was made up: " << error.what();
    } catch (const NetworkError& error) {
      EXPECT_EQ(error.status(), 0) << name;
    }
  }
}

TEST(ServiceAddress, BaseAddressSettingAndEncodedParts) {
  struct BaseCase {
    std::string apiBase, apiBaseUrl, expected;
  };
  // The first non-blank of the two settings is chosen, else the default; normalizing trims blanks
  // and removes a single trailing slash, so "//" keeps one, and a path such as /vantrel stays.
  const std::vector<BaseCase> bases = {
      {" https://ecole.example/ ", "https://autre.example", "https://ecole.example"},
      {"https://ecole.example//", "", "https://ecole.example/"},
      {"\thttp://192.168.1.10:8787\n", "", "http://192.168.1.10:8787"},
      {"https://ecole.example/vantrel/", "", "https://ecole.example/vantrel"},
      {"   ", " https://autre.example/ ", "https://autre.example"},
      {"", "", "https://service.example"},
  };
  for (const auto& test : bases) {
    EXPECT_EQ(normalizeBaseUrl(
                  chooseBaseUrlSetting(test.apiBase, test.apiBaseUrl, "https://service.example/")),
              test.expected)
        << "API_BASE «" << test.apiBase << "» API_BASE_URL «" << test.apiBaseUrl << "»";
  }

  // Letters, digits and the marks !~*'()._- are kept; reserved characters, % and each UTF-8 byte
  // of é and è become %XX.
  const std::vector<std::pair<std::string, std::string>> components = {
      {"7f0c1d2e-0000-4000-8000-000000000001", "7f0c1d2e-0000-4000-8000-000000000001"},
      {"poste 1/2?x#y", "poste%201%2F2%3Fx%23y"},
      {"élève&100%", "%C3%A9l%C3%A8ve%26100%25"},
      {"a+b=c!~*'()._-", "a%2Bb%3Dc!~*'()._-"},
  };
  for (const auto& [text, expected] : components) EXPECT_EQ(encodeUriComponent(text), expected);

  // Form encoding writes spaces as + and also encodes ~ and !, unlike the path component encoding,
  // joining pairs with & in the order given.
  EXPECT_EQ(formEncode({{"schoolId", "école n°1&2"}, {"after", "0"}, {"x y", "a+b=c~!"}}),
            "schoolId=%C3%A9cole+n%C2%B01%262&after=0&x+y=a%2Bb%3Dc%7E%21");
}

}  // namespace api_client_test
}  // namespace vantrel
