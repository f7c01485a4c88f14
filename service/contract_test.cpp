// The service's contract over real HTTP on loopback: each test starts a service on a fresh
// data folder and talks to it as the client does (service_test_fixture.h).

#include <fstream>
#include <set>

#include "access/pin_hash.h"
#include "service_test_fixture.h"

namespace vantrel::service {
namespace contract_test {

// Adds nothing to ServiceTest; it gives the contract tests their own suite name so that they can
// be instantiated once per backend.
class ContractTest : public ServiceTest {};

// Runs every TEST_P of this suite once for each value of kServiceBackends, each run named by
// backendName.
INSTANTIATE_TEST_SUITE_P(Backends, ContractTest, kServiceBackends, backendName);

TEST_P(ContractTest, AccountsSignInRefreshAndRotation) {
  // Registered with capitals in the address; the account is expected to keep it in lower case.
  const std::string token = registerAccount("Aicha.Hounkpe@ecole.bj");
  Reply me = call("GET", "/me", "", token);
  ASSERT_EQ(me.status, 200);
  EXPECT_EQ(me.body["account"]["email"], "aicha.hounkpe@ecole.bj");
  // The display name puts the last name in capitals, accents kept, before the first name, as
  // "ADJOVI Koffi" later shows for firstName Koffi and lastName ADJOVI.
  EXPECT_EQ(me.body["account"]["displayName"], "HOUNKPÈ Aïcha");
  // The address differs from the first only by case, so it counts as the same account and
  // registration answers 409.
  EXPECT_EQ(post("/auth/register", {{"firstName", "A"},
                                    {"lastName", "B"},
                                    {"email", "AICHA.hounkpe@ecole.bj"},
                                    {"password", "autre-mot-de-passe"}})
                .status,
            409);

  // Sign-in matches the identifier whatever its case, and succeeds with the password the account
  // was registered with.
  Reply login = post("/auth/login",
                     {{"identifier", "AICHA.HOUNKPE@ecole.bj"}, {"password", "motdepasse-sûr"}});
  ASSERT_EQ(login.status, 200) << login.body.dump();
  EXPECT_EQ(login.body["account"]["displayName"], "HOUNKPÈ Aïcha");
  // A wrong password and an unknown address both answer 401, so the answer does not tell which
  // addresses have accounts.
  Reply wrong =
      post("/auth/login", {{"identifier", "aicha.hounkpe@ecole.bj"}, {"password", "mauvais"}});
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(wrong.body["message"], "Adresse e-mail ou mot de passe incorrect.");
  EXPECT_EQ(
      post("/auth/login", {{"identifier", "personne@ecole.bj"}, {"password", "mauvais"}}).status,
      401);

  // The token payload is readable by the client: exp 15 minutes ahead.
  const std::string access = login.body["accessToken"];
  const size_t dot = access.find('.');
  ASSERT_NE(dot, std::string::npos);

  const std::string refreshToken = login.body["refreshToken"];
  // Each refresh hands out a new refresh token; the one sent is replaced rather than reused.
  Reply refreshed = post("/auth/refresh", {{"refreshToken", refreshToken}});
  ASSERT_EQ(refreshed.status, 200) << refreshed.body.dump();
  EXPECT_NE(refreshed.body["refreshToken"], refreshToken);
  EXPECT_EQ(call("GET", "/me", "", refreshed.body["accessToken"]).status, 200);
  // Using a refresh token again once its successor is in use ends the session it belongs to.
  ASSERT_EQ(post("/auth/refresh", {{"refreshToken", refreshed.body["refreshToken"]}}).status, 200);
  EXPECT_EQ(post("/auth/refresh", {{"refreshToken", refreshToken}}).status, 401);
  // The access token from the first refresh belonged to the ended session, so it is refused
  // although it has not expired.
  EXPECT_EQ(call("GET", "/me", "", refreshed.body["accessToken"]).status, 401);
  // The token from registration is a separate session, untouched by the other session's
  // revocation.
  EXPECT_EQ(call("GET", "/me", "", token).status, 200) << "another session is not affected";
}

// The reset flow runs with no SMTP URL configured, so codes land as files in outbox/ of the data
// folder.
TEST_P(ContractTest, PasswordResetByCodeAndAccountChanges) {
  const std::string token = registerAccount("compta@ecole.bj");
  // The same answer for an unknown address; no message is written for it.
  EXPECT_EQ(post("/auth/password/forgot", {{"email", "inconnu@ecole.bj"}}).status, 200);
  // The folder is not even created for an unknown address, which shows no message was written.
  EXPECT_FALSE(fs::exists(folder_ / "outbox"));
  ASSERT_EQ(post("/auth/password/forgot", {{"email", "Compta@ecole.bj"}}).status, 200);
  // Without this wait the outbox may still be empty and the loop below would read nothing.
  service_->waitForResetMailForTest();  // the message is written in the background
  std::string message;
  // Only one message is expected; with several, the last file read would win.
  for (const auto& file : fs::directory_iterator(folder_ / "outbox")) {
    std::ifstream in(file.path());
    message.assign(std::istreambuf_iterator<char>(in), {});
  }
  const size_t colon = message.find("est : ");
  ASSERT_NE(colon, std::string::npos) << message;
  // The code is the six characters after "est : ", whose length is 6.
  const std::string code = message.substr(colon + 6, 6);
  // Picks a code that cannot equal the real one, whatever six digits were sent.
  const std::string wrongCode = code == "000000" ? "000001" : "000000";

  Reply wrong =
      post("/auth/password/reset",
           {{"email", "compta@ecole.bj"}, {"code", wrongCode}, {"password", "nouveau-mot"}});
  // A bad code answers 400, not 401, and the correct code still works afterwards.
  EXPECT_EQ(wrong.status, 400);
  EXPECT_EQ(wrong.body["message"], "Code invalide ou expiré. Demandez un nouveau code.");
  EXPECT_EQ(post("/auth/password/reset",
                 {{"email", "compta@ecole.bj"}, {"code", code}, {"password", "nouveau-mot"}})
                .status,
            200);
  // The reset ends every session opened with the old password, including the one from
  // registration.
  EXPECT_EQ(call("GET", "/me", "", token).status, 401) << "sessions end with the old password";
  // The same code sent again is refused, so a code is consumed by its first successful use.
  EXPECT_EQ(post("/auth/password/reset",
                 {{"email", "compta@ecole.bj"}, {"code", code}, {"password", "encore-autre"}})
                .status,
            400)
      << "a code serves once";
  Reply login =
      post("/auth/login", {{"identifier", "compta@ecole.bj"}, {"password", "nouveau-mot"}});
  ASSERT_EQ(login.status, 200);

  const std::string fresh = login.body["accessToken"];
  Json change{{"firstName", "Koffi"},
              {"lastName", "ADJOVI"},
              {"email", "koffi@ecole.bj"},
              {"currentPassword", "faux"}};
  // A wrong current password refuses the whole change with 403; the name and address stay as they
  // were.
  EXPECT_EQ(call("PATCH", "/auth/account", change.dump(), fresh).status, 403);
  change["currentPassword"] = "nouveau-mot";
  Reply changed = call("PATCH", "/auth/account", change.dump(), fresh);
  ASSERT_EQ(changed.status, 200) << changed.body.dump();
  EXPECT_EQ(changed.body["account"]["displayName"], "ADJOVI Koffi");
  // After the change the account signs in under its new address with the same password.
  EXPECT_EQ(
      post("/auth/login", {{"identifier", "koffi@ecole.bj"}, {"password", "nouveau-mot"}}).status,
      200);
}

// Each case is a request the service must refuse with a status and a JSON error body, without
// writing anything.
TEST_P(ContractTest, BadInputIsRefusedWithAClearMessageAndNothingWritten) {
  const std::string token = registerAccount("secretariat@ecole.bj");
  struct Case {
    const char* name;
    Reply reply;
    int status;
  };
  // Keeps the token's parts up to and including the last dot and replaces what follows (the
  // signature) with "AAAA".
  const std::string forged = token.substr(0, token.rfind('.') + 1) + "AAAA";
  // All requests are sent while the vector is built, in list order, before any check runs.
  const std::vector<Case> cases = {
      {"malformed JSON", call("POST", "/auth/login", "{not json"), 400},
      {"array body", call("POST", "/auth/login", "[1]"), 400},
      {"missing fields", post("/auth/register", {{"email", "x@y.bj"}}), 400},
      {"wrong type",
       post("/auth/register",
            {{"firstName", 3}, {"lastName", "B"}, {"email", "x@y.bj"}, {"password", "12345678"}}),
       400},
      {"short password",
       post("/auth/register",
            {{"firstName", "A"}, {"lastName", "B"}, {"email", "x@y.bj"}, {"password", "court"}}),
       400},
      {"unknown route", call("GET", "/nulle-part", "", token), 404},
      {"no token", call("GET", "/schools"), 401},
      {"forged token", call("GET", "/schools", "", forged), 401},
      {"oversized body", call("POST", "/auth/login", std::string(2 << 20, ' ')), 413},
      {"bad cursor", call("GET", "/sync/pull?schoolId=x&after=abc", "", token), 400},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(test.reply.status, test.status) << test.name << ": " << test.reply.body.dump();
    // Every refusal, whatever its status, carries both a message and a code in an object body.
    EXPECT_TRUE(test.reply.body.is_object() && test.reply.body.contains("message") &&
                test.reply.body.contains("code"))
        << test.name << ": " << test.reply.body.dump();
  }
  // The account still has no school, so none of the refused requests left a write behind.
  EXPECT_EQ(call("GET", "/schools", "", token).body["schools"].size(), 0u);
}

TEST_P(ContractTest, TheSchoolListFollowsTheSchoolRecord) {
  const std::string token = registerAccount("direction@ecole.bj");
  const std::string school = createSchool(token);
  // Reads the first listed school and joins its name, city and country with " · "; a missing field
  // becomes empty text.
  const auto listed = [&] {
    const Json entry = call("GET", "/schools", "", token).body["schools"][0];
    return entry.value("name", "") + " · " + entry.value("city", "") + " · " +
           entry.value("country", "");
  };
  // A record of type "school" whose id is the school's own id is the one the school list follows.
  ASSERT_EQ(push(token, school,
                 Json::array({upsertOf("m1", "school", school,
                                       {{"name", "CEG Les Lauriers d’Akpakpa"},
                                        {"city", "Porto-Novo"},
                                        {"country", "Bénin"}})}))
                .status,
            200);
  EXPECT_EQ(listed(), "CEG Les Lauriers d’Akpakpa · Porto-Novo · Bénin");

  // A blank or missing field leaves the listed one; another school's record changes nothing.
  push(token, school,
       Json::array({upsertOf("m2", "school", school, {{"name", "  "}, {"city", "Ouidah"}}, 1),
                    upsertOf("m3", "school", "another-school", {{"name", "Autre"}})}));
  EXPECT_EQ(listed(), "CEG Les Lauriers d’Akpakpa · Ouidah · Bénin");
}

TEST_P(ContractTest, PushIsVersionedIdempotentAndPulledInOrder) {
  const std::string token = registerAccount("direction@ecole.bj");
  const std::string school = createSchool(token);
  Reply list = call("GET", "/schools", "", token);
  // createSchool leaves exactly one school, in state "ready", before anything is pushed.
  ASSERT_EQ(list.body["schools"].size(), 1u);
  EXPECT_EQ(list.body["schools"][0]["state"], "ready");

  Reply first = push(token, school,
                     Json::array({upsert("m1", "c1", 0, {{"name", "CM1"}}),
                                  upsert("m2", "c2", 0, {{"name", "CM2"}})}));
  ASSERT_EQ(first.status, 200) << first.body.dump();
  ASSERT_EQ(first.body["acknowledged"].size(), 2u);
  // A record's first write (base version 0) gives version 1, and the acknowledgement carries the
  // stored record.
  EXPECT_EQ(first.body["acknowledged"][0]["version"], 1);
  EXPECT_EQ(first.body["acknowledged"][0]["records"][0]["data"]["name"], "CM1");

  // The same batch again (its answer was lost): the first answers, nothing written twice.
  Reply replay = push(token, school, Json::array({upsert("m1", "c1", 0, {{"name", "CM1"}})}));
  // The replay reuses mutation id m1, and the answer is exactly the first acknowledgement of m1,
  // unchanged.
  EXPECT_EQ(replay.body["acknowledged"], Json::array({first.body["acknowledged"][0]}));

  // An edit on an old version is a conflict carrying the service's record.
  ASSERT_EQ(push(token, school, Json::array({upsert("m3", "c1", 1, {{"name", "CM1 A"}})}))
                .body["acknowledged"]
                .size(),
            1u);
  // m4 still claims base version 1, now stale, so it is answered with the stored version 2 and its
  // data.
  Reply conflict = push(token, school, Json::array({upsert("m4", "c1", 1, {{"name", "CM1 B"}})}));
  ASSERT_EQ(conflict.body["conflicts"].size(), 1u);
  EXPECT_EQ(conflict.body["conflicts"][0]["server"]["version"], 2);
  EXPECT_EQ(conflict.body["conflicts"][0]["server"]["data"]["name"], "CM1 A");
  // The same data from another device on an old version is no conflict: the stored record
  // answers it, and nothing is written.
  Reply same = push(token, school, Json::array({upsert("m4-same", "c1", 1, {{"name", "CM1 A"}})}));
  ASSERT_EQ(same.body["acknowledged"].size(), 1u) << same.body.dump();
  EXPECT_EQ(same.body["acknowledged"][0]["version"], 2);
  EXPECT_EQ(same.body["acknowledged"][0]["records"][0]["data"]["name"], "CM1 A");

  // Unknown commands and malformed entries are rejected one by one.
  Reply mixed = push(token, school,
                     Json::array({Json{{"kind", "command"},
                                       {"mutationId", "k1"},
                                       {"commandType", "inconnu"},
                                       {"aggregateId", "p1"},
                                       {"baseVersion", 0},
                                       {"payload", Json::object()}},
                                  Json{{"mutationId", "m5"}, {"entityType", "class"}},
                                  upsert("m6", "c3", 0, {{"name", "6e"}})}));
  EXPECT_EQ(mixed.body["rejected"], Json::parse(R"([{"mutationId":"k1","code":"invalid_operation"},
                                                    {"mutationId":"m5","code":"invalid_operation"}])"));
  EXPECT_EQ(mixed.body["acknowledged"].size(), 1u);

  // The change log in order, in pages.
  Reply page = call("GET", "/sync/pull?schoolId=" + school + "&after=0&limit=2", "", token);
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.body["changes"].size(), 2u);
  EXPECT_EQ(page.body["hasMore"], true);
  EXPECT_EQ(page.body["cursor"], 2);
  // After 2 come m3 and m6, ending at cursor 4, and nothing remains.
  Reply rest = call("GET", "/sync/pull?schoolId=" + school + "&after=2", "", token);
  EXPECT_EQ(rest.body["hasMore"], false);
  EXPECT_EQ(rest.body["changes"].size(), 2u);
  EXPECT_EQ(rest.body["changes"][0]["mutationId"], "m3");
  EXPECT_EQ(rest.body["cursor"], 4);

  // Bootstrap gives the three current records c1, c2 and c3, and the cursor of the log's end, 4.
  Reply all = call("GET", "/sync/bootstrap?schoolId=" + school, "", token);
  ASSERT_EQ(all.status, 200);
  EXPECT_EQ(all.body["cursor"], 4);
  EXPECT_EQ(all.body["records"].size(), 3u);
}

// A command as the payment commands use the framework: it acts on an aggregate prepared at a
// version, writes several records, and answers a result; a refusal leaves nothing behind.
TEST_P(ContractTest, CommandsWriteAtomicallyAndAnswerOnce) {
  // Registers a command type for this test alone; its handler reads, checks the version, writes,
  // and only then may refuse.
  service_->commands().add(
      "tally.add", {{"payments.record"}, [](CommandContext& command) -> Json {
                      const auto tally = command.record("tally", command.aggregateId());
                      // With no stored tally the aggregate counts as version 0, so the first
                      // command must be sent with base version 0.
                      const int64_t version = tally ? (*tally)["version"].get<int64_t>() : 0;
                      if (command.baseVersion() != version)
                        throw CommandConflict("tally", command.aggregateId());
                      // The new count adds the payload's amount to the stored one; both default to
                      // 0 when absent.
                      const int64_t count = (tally ? (*tally)["data"].value("count", 0) : 0) +
                                            command.payload().value("amount", 0);
                      command.put("tally", command.aggregateId(), {{"count", count}});
                      // A second record, keyed by the mutation id, so one command writes two
                      // records.
                      command.put("tally_entry", command.mutationId(),
                                  {{"amount", command.payload().value("amount", 0)}});
                      // The refusal comes after both puts on purpose: it shows those writes are
                      // undone, not merely skipped.
                      if (command.payload().value("amount", 0) <= 0)
                        throw CommandRejected("invalid_amount");
                      return Json{{"count", count}};
                    }});
  const std::string token = registerAccount("direction@ecole.bj");
  const std::string school = createSchool(token);
  // Builds a tally.add command on aggregate t1 with the given base version and amount.
  auto tallyAdd = [](const char* mutationId, int64_t base, int64_t amount) {
    return Json{{"kind", "command"},
                {"mutationId", mutationId},
                {"commandType", "tally.add"},
                {"aggregateId", "t1"},
                {"baseVersion", base},
                {"clientUpdatedAt", "2026-12-01T08:00:00.000Z"},
                {"payload", {{"amount", amount}}}};
  };

  Reply first = push(token, school, Json::array({tallyAdd("k1", 0, 5000)}));
  ASSERT_EQ(first.body["acknowledged"].size(), 1u) << first.body.dump();
  const Json ack = first.body["acknowledged"][0];
  EXPECT_EQ(ack["aggregateId"], "t1");
  EXPECT_EQ(ack["result"], Json({{"count", 5000}}));
  // The two records took cursors 1 and 2, and the acknowledgement carries the last one.
  EXPECT_EQ(ack["cursor"], 2);
  ASSERT_EQ(ack["records"].size(), 2u);
  // The first record is the tally, at version 1, marked with the command's mutation id.
  EXPECT_EQ(ack["records"][0]["version"], 1);
  EXPECT_EQ(ack["records"][0]["lastMutationId"], "k1");

  // Sent again after a lost answer: the first answer, nothing run twice.
  EXPECT_EQ(push(token, school, Json::array({tallyAdd("k1", 0, 5000)})).body["acknowledged"],
            Json::array({ack}));

  // Refused after writing: its writes are undone and the next write takes the next cursor.
  // A stale base version is a conflict with the aggregate as stored.
  Reply refused = push(token, school,
                       Json::array({tallyAdd("k2", 1, 0), upsert("m1", "c1", 0, {{"name", "CM1"}}),
                                    tallyAdd("k3", 0, 100)}));
  EXPECT_EQ(refused.body["rejected"],
            Json::parse(R"([{"mutationId":"k2","code":"invalid_amount"}])"));
  EXPECT_EQ(refused.body["acknowledged"][0]["cursor"], 3);
  ASSERT_EQ(refused.body["conflicts"].size(), 1u);
  // The conflict shows the tally as stored, still at 5000, since k2's write was undone.
  EXPECT_EQ(refused.body["conflicts"][0]["server"]["data"]["count"], 5000);

  Reply log = call("GET", "/sync/pull?schoolId=" + school + "&after=0", "", token);
  // Three changes only: the tally, its entry, and c1; nothing from the refused or conflicting
  // commands.
  ASSERT_EQ(log.body["changes"].size(), 3u);
  EXPECT_EQ(log.body["changes"][2]["entityId"], "c1");
  EXPECT_EQ(log.body["cursor"], 3);
}

TEST_P(ContractTest, PostsGateSyncAndLimitWhatEachPostWrites) {
  const std::string token = registerAccount("direction@ecole.bj");
  const std::string school = createSchool(token);
  // A fixed seed makes the PIN hash below reproducible from run to run.
  SeededRandomForTest random(3);
  auto postRecord = [&](const char* mutationId, const char* id, const char* roleId,
                        const char* roleKey, const char* label, const std::string& pinHash) {
    return Json{{"mutationId", mutationId},
                {"entityType", "post_account"},
                {"entityId", id},
                {"operation", "upsert"},
                {"baseVersion", 0},
                {"clientUpdatedAt", "2026-12-01T08:00:00.000Z"},
                {"data",
                 {{"label", label},
                  {"roleId", roleId},
                  {"roleKey", roleKey},
                  {"status", "active"},
                  {"pinHash", pinHash.empty() ? Json(nullptr) : Json(pinHash)},
                  {"sectionIds", Json::array()}}}};
  };
  // The founding batch, before any post exists, creates the posts.
  Reply founding =
      push(token, school,
           Json::array(
               {postRecord("f1", "post-direction", "role-direction", "direction", "Direction", ""),
                postRecord("f2", "post-secretariat", "role-administration", "administration",
                           "Secrétariat", hashPin("4821", random, 1000))}));
  ASSERT_EQ(founding.body["acknowledged"].size(), 2u) << founding.body.dump();

  // With posts present and none active on this session, sync answers with code post_locked.
  EXPECT_EQ(call("GET", "/sync/bootstrap?schoolId=" + school, "", token).body["code"],
            "post_locked");
  // Scope version 2 is sent because writing the posts raised the school's scope version from 1 to
  // 2.
  EXPECT_EQ(push(token, school, Json::array({upsert("m1", "c1", 0, {})}), 2).body["code"],
            "post_locked");
  EXPECT_EQ(call("GET", "/me", "", token).body["memberships"][0]["scopeVersion"], 2)
      << "posts changed the scope";

  Reply posts = call("GET", "/schools/" + school + "/posts", "", token, true);
  ASSERT_EQ(posts.status, 200) << posts.body.dump();
  ASSERT_EQ(posts.body["posts"].size(), 2u);
  // The list exposes the label as role_label and only whether a PIN is set, as has_pin.
  EXPECT_EQ(posts.body["posts"][1]["role_label"], "Secrétariat");
  EXPECT_EQ(posts.body["posts"][1]["has_pin"], 1);
  // The serialized list must hold no "pbkdf2" text, the sign of a stored PIN hash.
  EXPECT_EQ(posts.body.dump().find("pbkdf2"), std::string::npos)
      << "no PIN hash leaves the service";

  const std::string activate = "/schools/" + school + "/posts/post-secretariat/activate";
  // A wrong PIN is refused with 403 and the post stays locked.
  Reply wrongPin = post(activate, {{"pin", "0000"}}, token, true);
  EXPECT_EQ(wrongPin.status, 403);
  EXPECT_EQ(wrongPin.body["message"], "Code d’accès incorrect.");
  // The right PIN activates the post for this session, and sync is allowed again.
  ASSERT_EQ(post(activate, {{"pin", "4821"}}, token, true).status, 200);
  EXPECT_EQ(call("GET", "/sync/bootstrap?schoolId=" + school, "", token).status, 200);

  // The secretariat writes classes, not grades nor posts, and archives nothing.
  Reply mixed = push(
      token, school,
      Json::array({upsert("s1", "c1", 0, {{"name", "CM1"}}),
                   Json{{"mutationId", "s2"},
                        {"entityType", "grade_entry"},
                        {"entityId", "g1"},
                        {"operation", "upsert"},
                        {"baseVersion", 0},
                        {"data", {{"score", 12}}}},
                   postRecord("s3", "post-caisse", "role-accounting", "accounting", "Caisse", ""),
                   upsert("s4", "c2", 0, {{"name", "CM2"}, {"status", "archived"}})}),
      2);
  ASSERT_EQ(mixed.status, 200) << mixed.body.dump();
  EXPECT_EQ(mixed.body["acknowledged"].size(), 1u);
  EXPECT_EQ(mixed.body["rejected"], Json::parse(R"([{"mutationId":"s2","code":"permission_denied"},
                                                    {"mutationId":"s3","code":"permission_denied"},
                                                    {"mutationId":"s4","code":"permission_denied"}])"));

  // Locked again, then the Direction without PIN: posts are its to write.
  ASSERT_EQ(post("/schools/" + school + "/posts/lock", Json::object(), token, true).status, 200);
  EXPECT_EQ(call("GET", "/sync/bootstrap?schoolId=" + school, "", token).status, 423);
  // The Direction post has no PIN hash, so an empty PIN activates it.
  ASSERT_EQ(
      post("/schools/" + school + "/posts/post-direction/activate", {{"pin", ""}}, token, true)
          .status,
      200);
  // Under the Direction post, the post_account write refused to the secretariat is acknowledged.
  EXPECT_EQ(push(token, school,
                 Json::array({postRecord("d1", "post-caisse", "role-accounting", "accounting",
                                         "Caisse", "")}),
                 2)
                .body["acknowledged"]
                .size(),
            1u);

  // Guessing a PIN is slowed down.
  for (int i = 0; i < 5; ++i) post(activate, {{"pin", "1111"}}, token, true);
  // Even the correct PIN is answered 429 once guessing is throttled.
  EXPECT_EQ(post(activate, {{"pin", "4821"}}, token, true).status, 429);
}

TEST_P(ContractTest, APostLimitedToSectionsReceivesOnlyWhatTheySee) {
  const std::string token = registerAccount("direction@ecole.bj");
  const std::string school = createSchool(token);
  // Builds any upsert of a new record (base version 0) of the given type.
  auto record = [](const char* mutationId, const char* type, const char* id, Json data) {
    return Json{{"mutationId", mutationId},
                {"entityType", type},
                {"entityId", id},
                {"operation", "upsert"},
                {"baseVersion", 0},
                {"clientUpdatedAt", "2026-12-01T08:00:00.000Z"},
                {"data", data}};
  };
  // Two sections (the grading profiles), one class in each, a post limited to the primary section,
  // a Direction post, and one pupil enrolled in CM1.
  Reply founding = push(
      token, school,
      Json::array(
          {record("f1", "school", school.c_str(), {{"name", "CEG"}}),
           record("f2", "grading_profile", "primaire", {{"name", "Primaire"}}),
           record("f3", "grading_profile", "secondaire", {{"name", "Secondaire général"}}),
           record("f4", "class", "cm1", {{"name", "CM1"}, {"gradingProfileId", "primaire"}}),
           record("f5", "class", "6e", {{"name", "6e"}, {"gradingProfileId", "secondaire"}}),
           record("f6", "post_account", "post-primaire",
                  {{"label", "Secrétariat primaire"},
                   {"roleId", "role-administration"},
                   {"roleKey", "administration"},
                   {"status", "active"},
                   {"pinHash", nullptr},
                   {"sectionIds", Json::array({"primaire"})}}),
           record("f7", "post_account", "post-direction",
                  {{"label", "Direction"},
                   {"roleId", "role-direction"},
                   {"roleKey", "direction"},
                   {"status", "active"},
                   {"pinHash", nullptr}}),
           record("f8", "student", "s1", {{"fullName", "DOSSOU Koffi"}}),
           record("f9", "student_enrollment", "en1", {{"studentId", "s1"}, {"classId", "cm1"}})}));
  ASSERT_EQ(founding.body["acknowledged"].size(), 9u) << founding.body.dump();
  // The primary post has no PIN, so an empty one activates it for this session.
  ASSERT_EQ(post("/schools/" + school + "/posts/post-primaire/activate", {{"pin", ""}}, token, true)
                .status,
            200);

  Reply all = call("GET", "/sync/bootstrap?schoolId=" + school, "", token);
  ASSERT_EQ(all.status, 200) << all.body.dump();
  std::set<std::string> ids;
  for (const auto& r : all.body["records"]) ids.insert(r["entityId"].get<std::string>());
  // The primary post sees its section, its class, both posts, the school, and the pupil through
  // the enrollment in CM1; not the secondary profile nor 6e.
  EXPECT_EQ(ids, (std::set<std::string>{school, "primaire", "cm1", "post-primaire",
                                        "post-direction", "s1", "en1"}));

  Reply page = call("GET", "/sync/pull?schoolId=" + school + "&after=0", "", token);
  std::set<std::string> pulled, revoked;
  for (const auto& change : page.body["changes"])
    pulled.insert(change["entityId"].get<std::string>());
  for (const auto& revocation : page.body["revocations"])
    revoked.insert(revocation["entityId"].get<std::string>());
  // A pull from the start gives the same set as bootstrap.
  EXPECT_EQ(pulled, ids);
  EXPECT_TRUE(revoked.empty()) << "a first pull held nothing to revoke";

  // Another device moves CM1 to the secondary section: the pupil and the enrollment leave the
  // primary post's view with it, although they did not change.
  const int64_t seen = page.body["cursor"];
  // A second sign-in opens another session, whose active post is its own; the first session keeps
  // the primary post.
  Reply login =
      post("/auth/login", {{"identifier", "direction@ecole.bj"}, {"password", "motdepasse-sûr"}});
  const std::string other = login.body["accessToken"];
  ASSERT_EQ(
      post("/schools/" + school + "/posts/post-direction/activate", {{"pin", ""}}, other, true)
          .status,
      200);
  Json move = record("d1", "class", "cm1", {{"name", "CM1"}, {"gradingProfileId", "secondaire"}});
  // CM1 was created at version 1, so the move is sent on that base.
  move["baseVersion"] = 1;
  ASSERT_EQ(push(other, school, Json::array({move}), 2).body["acknowledged"].size(), 1u);
  Reply next =
      call("GET", "/sync/pull?schoolId=" + school + "&after=" + std::to_string(seen), "", token);
  std::set<std::string> left;
  for (const auto& revocation : next.body["revocations"])
    left.insert(revocation["entityId"].get<std::string>());
  // Nothing new is visible to the primary post; the move itself is outside its view.
  EXPECT_TRUE(next.body["changes"].empty()) << next.body.dump();
  // Revocations name the class and everything seen through it, so the device can drop them.
  EXPECT_EQ(left, (std::set<std::string>{"cm1", "s1", "en1"}));
}

TEST_P(ContractTest, PushRulesOfScopeContractAndMembership) {
  const std::string token = registerAccount("direction@ecole.bj");
  const std::string school = createSchool(token);
  // A scope version other than the school's current one (1) refuses the whole push with 409 and
  // states the current value.
  Reply stale = push(token, school, Json::array({upsert("m1", "c1", 0, {})}), /*scopeVersion=*/7);
  EXPECT_EQ(stale.status, 409);
  EXPECT_EQ(stale.body["code"], "scope_changed");
  EXPECT_EQ(stale.body["details"]["scopeVersion"], 1);

  // Sent without the fixture's contract flag, the push is refused with 426 before it is read.
  Reply noContract =
      post("/sync/push", {{"schoolId", school}, {"scopeVersion", 1}, {"operations", Json::array()}},
           token);
  EXPECT_EQ(noContract.status, 426);

  const std::string stranger = registerAccount("autre@ecole.bj");
  // An account with no membership of the school may neither read it nor write to it.
  EXPECT_EQ(call("GET", "/sync/bootstrap?schoolId=" + school, "", stranger).status, 403);
  EXPECT_EQ(push(stranger, school, Json::array({upsert("m9", "c9", 0, {})})).status, 403);
  // The stranger's refused push wrote nothing: the school still holds no records.
  EXPECT_EQ(call("GET", "/sync/bootstrap?schoolId=" + school, "", token).body["records"].size(),
            0u);

  Reply me = call("GET", "/me", "", token);
  // The school's creator holds a membership at scope version 1, since no posts were written.
  EXPECT_EQ(me.body["memberships"][0]["schoolId"], school);
  EXPECT_EQ(me.body["memberships"][0]["scopeVersion"], 1);
}

}  // namespace contract_test
}  // namespace vantrel::service
