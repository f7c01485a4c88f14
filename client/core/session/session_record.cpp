/*
 * Converts the kept session to and from JSON, decides whether a kept session may be resumed, and
 * reads an access token's expiry from the middle of its three dot-separated segments.
 * sessionRecordFromJson reads through textOrEmpty, so a partial or mistyped record gives empty
 * fields instead of raising. isUsableSession then rejects such a record, because it needs both
 * tokens, an account and a readable refresh expiry.
 */
#include "session/session_record.h"

#include "support/clock.h"
#include "support/crypto.h"

namespace vantrel {

namespace {

// Every token whose payload cannot be found, decoded or parsed as a JSON object is treated as
// expiring 600000 ms after nowMillis.
constexpr int64_t kUnreadableTokenLifetimeMillis = 600000;

}  // namespace

std::string textOrEmpty(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

Json toJson(const SessionRecord& record) {
  return Json{{"accountId", record.accountId},
              {"accessToken", record.accessToken},
              {"refreshToken", record.refreshToken},
              {"accessExpiresAt", record.accessExpiresAt},
              {"refreshExpiresAt", record.refreshExpiresAt},
              {"deviceId", record.deviceId},
              {"accountName", record.accountName}};
}

SessionRecord sessionRecordFromJson(const Json& value) {
  SessionRecord record;
  if (!value.is_object()) return record;
  record.accountId = textOrEmpty(value, "accountId");
  record.accessToken = textOrEmpty(value, "accessToken");
  record.refreshToken = textOrEmpty(value, "refreshToken");
  const auto expiry = value.find("accessExpiresAt");
  // A missing or non-numeric value leaves the default 0.
  if (expiry != value.end() && expiry->is_number()) {
    record.accessExpiresAt = expiry->get<int64_t>();
  }
  record.refreshExpiresAt = textOrEmpty(value, "refreshExpiresAt");
  record.deviceId = textOrEmpty(value, "deviceId");
  record.accountName = textOrEmpty(value, "accountName");
  return record;
}

bool isUsableSession(const SessionRecord& record, int64_t nowMillis) {
  if (record.refreshToken.empty() || record.accessToken.empty() || record.accountId.empty()) {
    return false;
  }
  // An unparsable refreshExpiresAt gives no value, so the session counts as unusable; an expiry
  // equal to nowMillis also fails.
  const auto refreshExpiry = parseIsoTimestamp(record.refreshExpiresAt);
  return refreshExpiry && *refreshExpiry > nowMillis;
}

int64_t accessTokenExpiry(const std::string& token, int64_t nowMillis) {
  const size_t first = token.find('.');
  // With no first dot, second stays npos, so a token with fewer than two dots, such as "opaque" or
  // "a.b", takes the unreadable branch. For "h.p.s", first is 1 and second is 3, so the payload is
  // substr(2, 1), which is "p".
  const size_t second = first == std::string::npos ? first : token.find('.', first + 1);
  if (second == std::string::npos) return nowMillis + kUnreadableTokenLifetimeMillis;
  const auto payload = base64UrlDecode(token.substr(first + 1, second - first - 1));
  if (!payload) return nowMillis + kUnreadableTokenLifetimeMillis;
  const Json claims = Json::parse(*payload, nullptr, false);
  if (claims.is_discarded() || !claims.is_object()) {
    return nowMillis + kUnreadableTokenLifetimeMillis;
  }
  const auto exp = claims.find("exp");
  if (exp == claims.end() || !exp->is_number()) return 0;
  // exp is in seconds: 1800000900 becomes 1800000900000 ms.
  return static_cast<int64_t>(exp->get<double>() * 1000);
}

}  // namespace vantrel
