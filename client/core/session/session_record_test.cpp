/*
 * Tests the session record helpers and, through AccountSession, how a session is written, restored
 * on a later launch and removed. tokenWithPayload builds real three-segment tokens so that
 * accessTokenExpiry has a payload to read. The last test runs AccountSession with in-memory disk
 * and process value stores, a manual clock and seeded randomness, so the expiry checks do not
 * depend on the real time.
 */
#include "session/session_record.h"

#include <gtest/gtest.h>

#include "api/http_transport.h"
#include "session/account_session.h"
#include "support/crypto.h"

namespace vantrel {
namespace session_record_test {

// accessTokenExpiry never reads the header or signature segments; only the middle one matters.
std::string tokenWithPayload(const std::string& payload) {
  return base64UrlEncode(R"({"alg":"HS256"})") + "." + base64UrlEncode(payload) + ".signature";
}

TEST(SessionRecord, AccessExpiryIsReadFromTheTokenPayload) {
  const int64_t now = 1'800'000'000'000;
  struct Case {
    std::string name;
    std::string token;
    int64_t expiry;
  };
  // With now at 1800000000000, the first case's exp lies 900000 ms ahead. Unreadable tokens land
  // at now + 600000, while a readable payload with no numeric exp gives 0.
  const std::vector<Case> cases = {
      {"exp in seconds", tokenWithPayload(R"({"sub":"a","exp":1800000900})"), 1'800'000'900'000},
      {"no exp: refreshed before every call", tokenWithPayload(R"({"sub":"a"})"), 0},
      {"exp not a number", tokenWithPayload(R"({"exp":"soon"})"), 0},
      {"payload not JSON", tokenWithPayload("not json"), now + 600000},
      {"payload not base64", "head.***.sig", now + 600000},
      {"one segment", "opaque", now + 600000},
      {"url alphabet", tokenWithPayload(R"({"exp":1800000900,"n":"ÿÿ>?"})"), 1'800'000'900'000},
  };
  for (const Case& c : cases) EXPECT_EQ(accessTokenExpiry(c.token, now), c.expiry) << c.name;
}

TEST(SessionRecord, UsableOnlyWithTokensAccountAndALiveRefreshToken) {
  const int64_t now = *parseIsoTimestamp("2026-12-15T12:00:00.000Z");
  // Its refresh expiry is twelve hours after now. The JSON round trip must give back an equal
  // record, field for field.
  SessionRecord good{"acc-1", "access", "refresh", 0, "2026-12-16T00:00:00.000Z", "dev", "Nom"};
  EXPECT_TRUE(isUsableSession(good, now));
  EXPECT_EQ(sessionRecordFromJson(toJson(good)), good);
  struct Case {
    std::string name;
    void (*spoil)(SessionRecord&);
  };
  // Each case breaks one condition of isUsableSession. An expiry one second before now already
  // fails, and an unparsable time counts as not alive.
  const std::vector<Case> cases = {
      {"refresh expired",
       [](SessionRecord& r) { r.refreshExpiresAt = "2026-12-15T11:59:59.000Z"; }},
      {"refresh expiry unreadable", [](SessionRecord& r) { r.refreshExpiresAt = "demain"; }},
      {"no refresh token", [](SessionRecord& r) { r.refreshToken.clear(); }},
      {"no access token", [](SessionRecord& r) { r.accessToken.clear(); }},
      {"no account", [](SessionRecord& r) { r.accountId.clear(); }},
  };
  for (const Case& c : cases) {
    SessionRecord spoiled = good;
    c.spoil(spoiled);
    EXPECT_FALSE(isUsableSession(spoiled, now)) << c.name;
  }
  // Mistyped fields are dropped, not converted: a numeric accountId and a text expiry both read as
  // defaults, which gives an empty record.
  EXPECT_EQ(sessionRecordFromJson(Json::parse(R"({"accountId":5,"accessExpiresAt":"x"})")),
            SessionRecord{});
}

TEST(SessionRecord, KeptAnswerTakesTheServiceDeviceAndThePreviousAccount) {
  HttpTransport transport;  // nothing is sent: persistAuth and restore stay local
  ApiClient client(transport, "http://127.0.0.1:9");
  SessionValues disk;
  SessionValues process;
  ManualClockForTest clock(*parseIsoTimestamp("2026-12-15T12:00:00.000Z"));
  SeededRandomForTest random(1);
  AccountSession session({client, disk, process, clock, random, {}});

  // The first call creates the device id, and the second must return the same one.
  const std::string local = session.currentDeviceId();
  EXPECT_EQ(session.currentDeviceId(), local);  // created once
  session.persistAuth({{"accessToken", tokenWithPayload(R"({"exp":1797000000})")},
                       {"refreshToken", "r1"},
                       {"expiresAt", "2027-01-14T12:00:00.000Z"},
                       {"deviceId", "device-from-service"}},
                      "acc-1", "HOUNKPÈ Aïcha");
  // The deviceId in the service's answer replaces the one created locally.
  EXPECT_EQ(session.currentDeviceId(), "device-from-service");
  // A refresh answer without account fields keeps the session's.
  session.persistAuth(
      {{"accessToken", "a2"}, {"refreshToken", "r2"}, {"expiresAt", "2027-01-14T12:00:00.000Z"}},
      "", "");
  const SessionRecord kept = sessionRecordFromJson(*disk.getJson(kSessionKey));
  EXPECT_EQ(kept.accountId, "acc-1");
  EXPECT_EQ(kept.accountName, "HOUNKPÈ Aïcha");
  EXPECT_EQ(kept.refreshToken, "r2");
  EXPECT_EQ(kept.deviceId, "device-from-service");
  // After persistAuth, the process store and the disk store hold the same record.
  EXPECT_EQ(process.getJson(kSessionKey), disk.getJson(kSessionKey));

  // A new launch: the process values are gone, the disk keeps the session.
  SessionValues freshProcess;
  AccountSession relaunched({client, disk, freshProcess, clock, random, {}});
  // Here only the disk store holds the session. Restoring succeeds and copies it back into the new
  // process store.
  EXPECT_TRUE(relaunched.restoreSession());
  EXPECT_EQ(relaunched.accountId(), "acc-1");
  EXPECT_TRUE(freshProcess.getJson(kSessionKey).has_value());

  // After the refresh token's expiry nothing is restored.
  clock.set(*parseIsoTimestamp("2027-01-14T12:00:01.000Z"));
  SessionValues another;
  AccountSession late({client, disk, another, clock, random, {}});
  // One second past the refresh expiry, the disk record is no longer usable, so restoreSession
  // fails and the account stays anonymous.
  EXPECT_FALSE(late.restoreSession());
  EXPECT_EQ(late.accountId(), "anonymous");

  // Logging out clears the session from both stores but leaves the device id.
  relaunched.logout();
  EXPECT_FALSE(disk.getJson(kSessionKey).has_value());
  EXPECT_FALSE(freshProcess.getJson(kSessionKey).has_value());
  EXPECT_EQ(relaunched.currentDeviceId(), "device-from-service");  // the device stays
}

}  // namespace session_record_test
}  // namespace vantrel
