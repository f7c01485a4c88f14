#pragma once
// The signed-in session as it is kept between launches: the tokens, their expiry, the device
// and the account's name, as one JSON value under kSessionKey.

#include <cstdint>
#include <optional>
#include <string>

#include "support/json.h"

namespace vantrel {

// Where the session is kept, both in the process-lifetime values and the persistent ones.
inline constexpr const char* kSessionKey = "tembra:vantrel-web:auth";
// The device identifier, created once and replaced by the one the service registers.
inline constexpr const char* kDeviceKey = "tembra:vantrel-web:device";

struct SessionRecord {
  std::string accountId;
  std::string accessToken;
  std::string refreshToken;
  int64_t accessExpiresAt = 0;   // milliseconds since the epoch; see accessTokenExpiry
  std::string refreshExpiresAt;  // ISO time of the refresh token's expiry
  std::string deviceId;
  std::string accountName;

  bool operator==(const SessionRecord&) const = default;
};

Json toJson(const SessionRecord& record);
// Missing or mistyped fields read as empty (0 for the expiry).
SessionRecord sessionRecordFromJson(const Json& value);

// The text under `key` of a JSON object; "" when the value is not an object, or the key is
// absent or not a text (session answers and kept records are read this way, never raising).
std::string textOrEmpty(const Json& object, const char* key);

// Whether a kept session may be taken up again: it has both tokens and an account, and its
// refresh token expires after `nowMillis`.
bool isUsableSession(const SessionRecord& record, int64_t nowMillis);

// When an access token expires, read from its payload without checking its signature (the
// service checks it): `exp` × 1000; 0 when the payload has no numeric `exp`, so that the token
// is refreshed before every call; `nowMillis` + 600 000 when the payload cannot be read.
int64_t accessTokenExpiry(const std::string& token, int64_t nowMillis);

}  // namespace vantrel
