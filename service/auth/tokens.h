#pragma once
// Access tokens: JSON Web Tokens signed with HMAC-SHA-256 under the service's key, carrying
// the account, the session and `exp`. Refresh tokens: texts of which only a hash is kept; a
// session's first one is random, each next one is derived from the one it replaces, so that
// the service can give the same answer again to a refresh whose answer was lost.

#include <cstdint>
#include <optional>
#include <string>

#include "support/random.h"

namespace vantrel::service {

struct AccessClaims {
  std::string accountId;
  std::string sessionId;
  std::string deviceId;
  int64_t expiresAt = 0;  // seconds since the epoch
};

std::string signAccessToken(const AccessClaims& claims, const std::string& key);
// The claims of a token signed with `key` and not expired at `nowSeconds`; nullopt otherwise.
std::optional<AccessClaims> verifyAccessToken(const std::string& token, const std::string& key,
                                              int64_t nowSeconds);

std::string newRefreshToken(RandomSource& random);
// The refresh token that replaces `token`: an HMAC of it under a key derived from the
// service's key. Unpredictable without that key, and the same every time it is asked for.
std::string nextRefreshToken(const std::string& token, const std::string& serviceKey);
// What is stored of a refresh token.
std::string refreshTokenHash(const std::string& token);

}  // namespace vantrel::service
