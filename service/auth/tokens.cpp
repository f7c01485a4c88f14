/*
 * Builds and checks HS256 access tokens and makes refresh tokens. signAccessToken joins the
 * base64url header and payload with a dot and appends a base64url HMAC of that text.
 * verifyAccessToken recomputes the signature before decoding or parsing anything, so claims are
 * read only from text the key has signed. A session's first refresh token is 32 random bytes, and
 * each later one is derived from the token it replaces, so asking twice gives the same token. Only
 * the hex SHA-256 from refreshTokenHash is meant to be kept.
 */
#include "auth/tokens.h"

#include "support/crypto.h"
#include "support/json.h"

namespace vantrel::service {

std::string signAccessToken(const AccessClaims& claims, const std::string& key) {
  const std::string header = base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})");
  const Json payload{{"sub", claims.accountId},
                     {"sid", claims.sessionId},
                     {"did", claims.deviceId},
                     {"exp", claims.expiresAt}};
  const std::string body = header + "." + base64UrlEncode(payload.dump());
  // The HMAC covers "header.payload" exactly as encoded, which is why verification takes
  // everything before the last dot as the signed text.
  return body + "." + base64UrlEncode(hmacSha256(key, body));
}

std::optional<AccessClaims> verifyAccessToken(const std::string& token, const std::string& key,
                                              int64_t nowSeconds) {
  const size_t first = token.find('.');
  const size_t second = token.rfind('.');
  // The first and last dots split the token; a token with one dot gives first == second and is
  // refused, as is one with none.
  if (first == std::string::npos || second == first) return std::nullopt;
  const std::string body = token.substr(0, second);
  const auto signature = base64UrlDecode(std::string_view(token).substr(second + 1));
  if (!signature || !constantTimeEquals(*signature, hmacSha256(key, body))) return std::nullopt;
  const auto header = base64UrlDecode(std::string_view(token).substr(0, first));
  if (!header) return std::nullopt;
  const Json headerJson = Json::parse(*header, nullptr, false);
  // Any alg other than HS256 is refused, even when the signature matches.
  if (!headerJson.is_object() || headerJson.value("alg", "") != "HS256") return std::nullopt;
  const auto payload =
      base64UrlDecode(std::string_view(token).substr(first + 1, second - first - 1));
  if (!payload) return std::nullopt;
  const Json json = Json::parse(*payload, nullptr, false);
  if (!json.is_object() || !json.contains("exp") || !json["exp"].is_number_integer() ||
      !json.contains("sub") || !json["sub"].is_string() || !json.contains("sid") ||
      !json["sid"].is_string()) {
    return std::nullopt;
  }
  AccessClaims claims;
  claims.accountId = json["sub"].get<std::string>();
  claims.sessionId = json["sid"].get<std::string>();
  // "did" may be absent; it then reads as an empty string.
  claims.deviceId = json.value("did", "");
  claims.expiresAt = json["exp"].get<int64_t>();
  // A token whose exp equals nowSeconds is already expired.
  if (claims.expiresAt <= nowSeconds) return std::nullopt;
  return claims;
}

std::string newRefreshToken(RandomSource& random) {
  std::string bytes(32, '\0');
  random.fill(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
  return base64UrlEncode(bytes);
}

std::string nextRefreshToken(const std::string& token, const std::string& serviceKey) {
  // A key of its own, so that no refresh token is ever a valid signature of anything else.
  const std::string rotationKey = hmacSha256(serviceKey, "vantrel refresh token rotation");
  return base64UrlEncode(hmacSha256(rotationKey, token));
}

std::string refreshTokenHash(const std::string& token) {
  return hexEncode(sha256(token));
}

}  // namespace vantrel::service
