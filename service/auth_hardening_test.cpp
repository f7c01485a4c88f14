// Accounts and sessions under attack, over real HTTP: guessing passwords, reset codes and PINs
// is limited across requests, sessions and instances; "forgot" tells nothing by its timing;
// sessions end when they should (sign-out, a password change) and not when a refresh answer
// was lost. The client's sign-out is run against the same service.

#include <chrono>
#include <fstream>
#include <functional>
#include <future>

#include "access/pin_hash.h"
#include "api/api_client.h"
#include "api/http_transport.h"
#include "service_test_fixture.h"
#include "session/account_session.h"
#include "session/session_record.h"
#include "store/local_values.h"

namespace vantrel::service {
namespace auth_hardening_test {

constexpr const char* kPassword = "motdepasse-sûr";
// clock_.advance takes milliseconds, as the 31 * 1000 for 31 seconds below shows.
constexpr int64_t kMinute = 60 * 1000;

class AuthHardeningTest : public ServiceTest {
 protected:
  Reply login(const std::string& identifier, const std::string& password) {
    return post("/auth/login", {{"identifier", identifier}, {"password", password}});
  }

  // The outbox folder's files, emptied.
  std::vector<std::string> takeOutbox() {
    // Waits for the background worker first, so that mail from earlier requests is filed before
    // the folder is read.
    service_->waitForResetMailForTest();
    std::vector<std::string> messages;
    if (!fs::exists(folder_ / "outbox")) return messages;
    for (const auto& file : fs::directory_iterator(folder_ / "outbox")) {
      std::ifstream in(file.path());
      messages.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Removing the folder means the next call sees only new messages.
    fs::remove_all(folder_ / "outbox");
    return messages;
  }

  // Asks for a reset code for `email` and returns it, read from the outbox folder.
  std::string resetCode(const std::string& email) {
    // Emptied first, so that the one message read afterwards is the one this request sent.
    takeOutbox();
    EXPECT_EQ(post("/auth/password/forgot", {{"email", email}}).status, 200);
    const auto messages = takeOutbox();
    if (messages.size() != 1) return "";
    // The code is the six characters after "est : ". An empty result, from no message or more than
    // one, fails the callers' six-character checks.
    const size_t colon = messages[0].find("est : ");
    return colon == std::string::npos ? "" : messages[0].substr(colon + 6, 6);
  }

  static void expectTooManyAttempts(const Reply& reply, const std::string& what) {
    // A refusal must carry status 429, the code too_many_attempts and a French message telling the
    // user to try again.
    EXPECT_EQ(reply.status, 429) << what << ": " << reply.body.dump();
    EXPECT_EQ(reply.body["code"], "too_many_attempts") << what;
    EXPECT_NE(reply.body.value("message", "").find("Réessayez"), std::string::npos) << what;
  }

  Reply reset(const std::string& email, const std::string& code) {
    return post("/auth/password/reset",
                {{"email", email}, {"code", code}, {"password", "nouveau-mot-de-passe"}});
  }
};

INSTANTIATE_TEST_SUITE_P(Backends, AuthHardeningTest, kServiceBackends, backendName);

// Ten failures per identifier within a quarter of an hour; the eleventh try is refused even with
// the right password. The two identifiers give twenty failures in all, below the thirty per
// address.
TEST_P(AuthHardeningTest, SignInsAreLimitedPerIdentifierWhetherOrNotItHasAnAccount) {
  registerAccount("direction@ecole.bj");
  for (const std::string identifier : {"direction@ecole.bj", "personne@ecole.bj"}) {
    for (int i = 0; i < 10; ++i) {
      ASSERT_EQ(login(identifier, "mauvais").status, 401) << identifier << " try " << i;
    }
    expectTooManyAttempts(login(identifier, kPassword), identifier);
  }
  // The two refusals are the same: they do not tell which address has an account.
  EXPECT_EQ(login("direction@ecole.bj", kPassword).body, login("personne@ecole.bj", "x").body);

  // A new account signs in after those twenty failures, so the limit held was per identifier and
  // not per address.
  registerAccount("caisse@ecole.bj");
  EXPECT_EQ(login("caisse@ecole.bj", kPassword).status, 200) << "other accounts sign in";
  // Fifteen minutes is the whole window, so its end is now reached and a new one starts.
  clock_.advance(15 * kMinute);
  EXPECT_EQ(login("direction@ecole.bj", kPassword).status, 200) << "the window has ended";
  // A success forgets the failures.
  for (int i = 0; i < 9; ++i) login("direction@ecole.bj", "mauvais");
  ASSERT_EQ(login("direction@ecole.bj", kPassword).status, 200);
  EXPECT_EQ(login("direction@ecole.bj", "mauvais").status, 401);
}

TEST_P(AuthHardeningTest, SignInsAreLimitedPerAddress) {
  registerAccount("direction@ecole.bj");
  // Successes do not count: a school's workstations share one address.
  for (int i = 0; i < 40; ++i) ASSERT_EQ(login("direction@ecole.bj", kPassword).status, 200);
  // Five identifiers take six failures each, below their own limit of ten, so only the address
  // reaches its thirty.
  for (int i = 0; i < 30; ++i) {
    const std::string identifier = "inconnu" + std::to_string(i % 5) + "@ecole.bj";
    ASSERT_EQ(login(identifier, "mauvais").status, 401) << i;
  }
  expectTooManyAttempts(login("direction@ecole.bj", kPassword), "from the same address");
  clock_.advance(15 * kMinute);
  EXPECT_EQ(login("direction@ecole.bj", kPassword).status, 200);
}

TEST_P(AuthHardeningTest, WrongCurrentPasswordsOfAnAccountChangeCountAsFailedSignIns) {
  const std::string token = registerAccount("direction@ecole.bj");
  Json change{{"firstName", "Aïcha"},
              {"lastName", "HOUNKPÈ"},
              {"email", "direction@ecole.bj"},
              {"currentPassword", "mauvais"}};
  // A wrong current password in an account change is stored under the same kind as failed
  // sign-ins, so ten of them block both the change and a sign-in.
  for (int i = 0; i < 10; ++i)
    ASSERT_EQ(call("PATCH", "/auth/account", change.dump(), token).status, 403) << i;
  change["currentPassword"] = kPassword;
  expectTooManyAttempts(call("PATCH", "/auth/account", change.dump(), token), "account change");
  expectTooManyAttempts(login("direction@ecole.bj", kPassword), "sign-in");
}

TEST_P(AuthHardeningTest, PinTriesCountPerPostAcrossSessions) {
  const std::string token = registerAccount("direction@ecole.bj");
  const std::string school = createSchool(token);
  // A seeded source makes the PIN hashes the same on every run.
  SeededRandomForTest random(7);
  auto postRecord = [&](const char* mutationId, const char* id, const char* roleKey,
                        const std::string& pin) {
    return upsertOf(mutationId, "post_account", id,
                    postData(id, roleKey, hashPin(pin, random, 1000)));
  };
  // The push founds two posts with known PINs; both must be acknowledged before the tries.
  Reply founding =
      push(token, school,
           Json::array({postRecord("f1", "post-direction", "direction", "9034"),
                        postRecord("f2", "post-secretariat", "administration", "4821")}));
  ASSERT_EQ(founding.body["acknowledged"].size(), 2u) << founding.body.dump();

  // Every wrong try comes from a new sign-in, as a guesser would make them.
  const std::string activate = "/schools/" + school + "/posts/post-secretariat/activate";
  auto freshSession = [&] { return login("direction@ecole.bj", kPassword).body["accessToken"]; };
  // Five wrong PINs, each from a new session. The sixth try is refused even with the right PIN, so
  // the count belongs to the post and not to the session.
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(post(activate, {{"pin", "000" + std::to_string(i)}}, freshSession(), true).status,
              403)
        << i;
  }
  const std::string holder = freshSession();
  expectTooManyAttempts(post(activate, {{"pin", "4821"}}, holder, true), "a sixth session");
  EXPECT_EQ(
      post("/schools/" + school + "/posts/post-direction/activate", {{"pin", "9034"}}, holder, true)
          .status,
      200)
      << "another post is not paused";

  // After a minute the pause ends, but only one wrong try is let through before the post is paused
  // again.
  clock_.advance(kMinute);
  EXPECT_EQ(post(activate, {{"pin", "1111"}}, freshSession(), true).status, 403)
      << "one try after the pause";
  expectTooManyAttempts(post(activate, {{"pin", "4821"}}, holder, true), "paused again");
  // After another minute the right PIN succeeds. The next wrong try gets 403, not 429, so the
  // success cleared the failures.
  clock_.advance(kMinute);
  EXPECT_EQ(post(activate, {{"pin", "4821"}}, holder, true).status, 200);
  EXPECT_EQ(post(activate, {{"pin", "1111"}}, freshSession(), true).status, 403)
      << "a success forgets the failures";
  EXPECT_EQ(post(activate, {{"pin", "4821"}}, holder, true).status, 200);
}

TEST_P(AuthHardeningTest, ResetCodeTriesAreCountedAcrossRequests) {
  registerAccount("compta@ecole.bj");
  const std::string first = resetCode("compta@ecole.bj");
  ASSERT_EQ(first.size(), 6u);
  // Any code other than the real one will do as the wrong one.
  const std::string wrong = first == "000000" ? "000001" : "000000";
  // Ten wrong codes a day per account; each is answered 400 until the limit is spent.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(reset("compta@ecole.bj", wrong).status, 400) << i;
  // A new code does not give new tries, not even to the right code.
  const std::string second = resetCode("compta@ecole.bj");
  ASSERT_EQ(second.size(), 6u);
  expectTooManyAttempts(reset("compta@ecole.bj", second), "a new code");
  // The same for an address without an account: the refusal tells nothing.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(reset("inconnu@ecole.bj", wrong).status, 400) << i;
  EXPECT_EQ(reset("inconnu@ecole.bj", wrong).body, reset("compta@ecole.bj", second).body);

  // A full day ends the window, and a fresh code then resets the password.
  clock_.advance(24 * 60 * kMinute);
  const std::string third = resetCode("compta@ecole.bj");
  ASSERT_EQ(third.size(), 6u);
  EXPECT_EQ(reset("compta@ecole.bj", third).status, 200);
  EXPECT_EQ(login("compta@ecole.bj", "nouveau-mot-de-passe").status, 200);
}

TEST_P(AuthHardeningTest, ResetRequestsAndTheirMessagesAreLimited) {
  registerAccount("compta@ecole.bj");
  registerAccount("caisse@ecole.bj");
  // Per account: three messages an hour, the further requests answered the same.
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(post("/auth/password/forgot", {{"email", "compta@ecole.bj"}}).status, 200) << i;
  EXPECT_EQ(takeOutbox().size(), 3u);
  // Per address: ten requests a quarter of an hour, whatever the addresses asked for.
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(
        post("/auth/password/forgot", {{"email", "x" + std::to_string(i) + "@ecole.bj"}}).status,
        200)
        << i;
  }
  expectTooManyAttempts(post("/auth/password/forgot", {{"email", "caisse@ecole.bj"}}),
                        "an eleventh request");
  // Empty: the eleventh request was refused, and the unknown addresses got no mail.
  EXPECT_TRUE(takeOutbox().empty());

  // A full outbox folder takes no more files.
  clock_.advance(15 * kMinute);
  fs::create_directories(folder_ / "outbox");
  // 500 empty files reach kOutboxFilesAtMost. The request is still answered 200, but no file is
  // added, so exactly 500 remain.
  for (int i = 0; i < 500; ++i) std::ofstream(folder_ / "outbox" / (std::to_string(i) + ".eml"));
  ASSERT_EQ(post("/auth/password/forgot", {{"email", "caisse@ecole.bj"}}).status, 200);
  EXPECT_EQ(takeOutbox().size(), 500u);
}

TEST_P(AuthHardeningTest, ForgotAnswersInTheSameTimeForKnownAndUnknownAddresses) {
  registerAccount("compta@ecole.bj");
  // The fastest of a few calls each, interleaved: what the address costs, without the noise.
  // Three calls: as many messages as an account may be sent in an hour.
  using Clock = std::chrono::steady_clock;
  // Starting far above any real time lets the first measurement of each kind become its minimum.
  double known = 1e9, unknown = 1e9;
  for (int i = 0; i < 3; ++i) {
    // Known and unknown alternate within each round, so a slowdown that lasts a while weighs on
    // both.
    for (const bool exists : {true, false}) {
      const auto start = Clock::now();
      ASSERT_EQ(post("/auth/password/forgot",
                     {{"email", exists ? "compta@ecole.bj" : "inconnu@ecole.bj"}})
                    .status,
                200);
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      double& best = exists ? known : unknown;
      best = std::min(best, ms);
    }
    // Lets the worker finish sending before the next round, so its work does not overlap the next
    // measurements.
    service_->waitForResetMailForTest();
  }
  // Under 50 ms each, and within a factor of five of each other in both directions: the known
  // address must not do visibly more work inline.
  EXPECT_LT(known, 50.0);
  EXPECT_LT(unknown, 50.0);
  EXPECT_LT(known, 5 * unknown) << known << " ms against " << unknown << " ms";
  EXPECT_LT(unknown, 5 * known) << unknown << " ms against " << known << " ms";
  EXPECT_FALSE(takeOutbox().empty()) << "the known address got its code";
}

TEST_P(AuthHardeningTest, APasswordChangeEndsTheOtherSessionsAndSignOutEndsOne) {
  const std::string first = registerAccount("direction@ecole.bj");
  const Reply second = login("direction@ecole.bj", kPassword);
  const Reply third = login("direction@ecole.bj", kPassword);
  const std::string token = second.body["accessToken"];
  Json change{{"firstName", "Aïcha"},
              {"lastName", "HOUNKPÈ"},
              {"email", "direction@ecole.bj"},
              {"currentPassword", kPassword}};
  // Without newPassword the change touches only names, and every session lives on.
  ASSERT_EQ(call("PATCH", "/auth/account", change.dump(), token).status, 200);
  EXPECT_EQ(call("GET", "/me", "", first).status, 200) << "a change of name ends nothing";

  change["newPassword"] = "nouveau-mot-de-passe";
  // A new password ends the first session's access token and the third's refresh token, but not
  // the session of the caller who made the change.
  ASSERT_EQ(call("PATCH", "/auth/account", change.dump(), token).status, 200);
  EXPECT_EQ(call("GET", "/me", "", first).status, 401);
  EXPECT_EQ(post("/auth/refresh", {{"refreshToken", third.body["refreshToken"]}}).status, 401);
  EXPECT_EQ(call("GET", "/me", "", token).status, 200) << "the caller's own session goes on";

  // Signing out ends the caller's session, refresh token included, and no other.
  const Reply other = login("direction@ecole.bj", "nouveau-mot-de-passe");
  ASSERT_EQ(post("/auth/logout", Json::object(), token).status, 200);
  EXPECT_EQ(call("GET", "/me", "", token).status, 401);
  EXPECT_EQ(post("/auth/refresh", {{"refreshToken", second.body["refreshToken"]}}).status, 401);
  EXPECT_EQ(call("GET", "/me", "", other.body["accessToken"]).status, 200);
  EXPECT_EQ(post("/auth/logout", Json::object()).status, 401) << "only with a token";
}

TEST_P(AuthHardeningTest, ARefreshSentAgainSoonAfterGetsTheSameAnswerOnce) {
  registerAccount("direction@ecole.bj");
  auto refresh = [&](const Json& token) {
    return post("/auth/refresh", {{"refreshToken", token}});
  };
  auto live = [&](const Reply& answer) {
    return call("GET", "/me", "", answer.body["accessToken"]).status == 200;
  };
  struct Case {
    const char* name;
    // After the first refresh of the sign-in's token; returns the reuse's expected status.
    std::function<int(const Reply& signIn, const Reply& refreshed)> between;
  };
  // Each case refreshes once and then reuses the sign-in's token. Right away it gets the same
  // answer; after 31 seconds, past kRefreshRetrySeconds, or after the new token has itself been
  // used, it gets 401.
  const std::vector<Case> cases = {
      {"retried at once", [](const Reply&, const Reply&) { return 200; }},
      {"retried after the grace period",
       [&](const Reply&, const Reply&) {
         clock_.advance(31 * 1000);
         return 401;
       }},
      {"reused after the new token was used",
       [&](const Reply&, const Reply& refreshed) {
         EXPECT_EQ(refresh(refreshed.body["refreshToken"]).status, 200);
         return 401;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Reply signIn = login("direction@ecole.bj", kPassword);
    const Reply refreshed = refresh(signIn.body["refreshToken"]);
    ASSERT_EQ(refreshed.status, 200) << refreshed.body.dump();
    // May advance the clock or spend the new token; the reuse's expected status comes back.
    const int expected = c.between(signIn, refreshed);
    const Reply again = refresh(signIn.body["refreshToken"]);
    EXPECT_EQ(again.status, expected) << again.body.dump();
    if (expected != 200) {
      // A refused reuse also ends the session, so even the token pair from the first refresh stops
      // working.
      EXPECT_FALSE(live(refreshed)) << "the session ended";
      continue;
    }
    // The whole body is compared, tokens included, so the retry must receive exactly the pair
    // already given.
    EXPECT_EQ(again.body, refreshed.body) << "the same pair";
    EXPECT_TRUE(live(again));
    // Once only: a second reuse ends the session.
    EXPECT_EQ(refresh(signIn.body["refreshToken"]).status, 401);
    EXPECT_FALSE(live(refreshed));
  }
  // The pair given again goes on like the first.
  const Reply signIn = login("direction@ecole.bj", kPassword);
  const Reply refreshed = refresh(signIn.body["refreshToken"]);
  const Reply again = refresh(signIn.body["refreshToken"]);
  ASSERT_EQ(again.status, 200);
  const Reply next = refresh(again.body["refreshToken"]);
  ASSERT_EQ(next.status, 200) << next.body.dump();
  EXPECT_TRUE(live(next));
}

// A transport that holds every request until released: a service that does not answer.
class HangingTransport final : public Transport {
 public:
  // Each send blocks until release and then fails as an unreachable service would.
  HttpResponse send(const HttpRequest&) override {
    released_.wait();
    throw NetworkError("Service injoignable.", "held by the test");
  }
  void release() { release_.set_value(); }

 private:
  std::promise<void> release_;
  // A shared future lets several sends wait on the single release.
  std::shared_future<void> released_ = release_.get_future().share();
};

TEST_P(AuthHardeningTest, TheClientsSignOutEndsItsSessionOnTheServiceWithoutWaitingForIt) {
  registerAccount("direction@ecole.bj");
  HttpTransport transport;
  ApiClient client(transport, "http://127.0.0.1:" + std::to_string(port_));
  SessionValues disk, process;
  SystemRandom random;
  std::string accessToken, refreshToken;
  {
    // Signing in stores the session record in disk under kSessionKey, where its tokens are read
    // back.
    AccountSession session({client, disk, process, clock_, random, {}});
    session.login("Direction@ecole.bj", kPassword);
    const SessionRecord kept = sessionRecordFromJson(*disk.getJson(kSessionKey));
    accessToken = kept.accessToken;
    refreshToken = kept.refreshToken;
    ASSERT_EQ(call("GET", "/me", "", accessToken).status, 200);
    session.logout();
    EXPECT_FALSE(session.authenticated());
  }  // the session waits for its sign-out to be told
  EXPECT_EQ(call("GET", "/me", "", accessToken).status, 401);
  EXPECT_EQ(post("/auth/refresh", {{"refreshToken", refreshToken}}).status, 401);

  // With the access token expired, the sign-out refreshes it first.
  {
    AccountSession session({client, disk, process, clock_, random, {}});
    session.login("direction@ecole.bj", kPassword);
    refreshToken = sessionRecordFromJson(*disk.getJson(kSessionKey)).refreshToken;
    // Sixteen minutes is taken to be past the access token's life, so the sign-out refreshes it
    // first. The clock does not move again, so the old refresh token is refused only because the
    // session has ended, not because its retry time has passed.
    clock_.advance(16 * kMinute);
    session.logout();
  }
  EXPECT_EQ(post("/auth/refresh", {{"refreshToken", refreshToken}}).status, 401);

  // A service that does not answer holds nothing up.
  HangingTransport hanging;
  // No request gets through: the hanging transport holds each one whatever the address.
  ApiClient unreachable(hanging, "http://127.0.0.1:9");
  AccountSession session({unreachable, disk, process, clock_, random, {}});
  // Gives the session tokens to sign out with, though that session has already ended on the
  // service.
  session.persistAuth({{"accessToken", accessToken}, {"refreshToken", refreshToken}}, "a", "A");
  const auto start = std::chrono::steady_clock::now();
  // Sign-out returns within a second and throws nothing, and the local session and its stored
  // record are gone while the request is still held.
  EXPECT_NO_THROW(session.logout());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_FALSE(session.authenticated());
  EXPECT_FALSE(disk.getJson(kSessionKey).has_value());
  // Must come before the session is destroyed: a session waits for its sign-out to be told, and
  // the held request would never end.
  hanging.release();
}

}  // namespace auth_hardening_test
}  // namespace vantrel::service
