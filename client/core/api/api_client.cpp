/*
 * Wraps a `Transport` to call the service's JSON endpoints for accounts, schools, posts and sync.
 * `exchange` builds each request from the normalized base URL, adds contract headers for
 * sync-scope calls and a bearer token, and turns any status outside 2xx into a thrown error read
 * from the body. `send` parses the answer into an object. The stored token is shared between
 * threads under `tokenMutex_`, and `logout` passes its own token instead. `push` first asks `/me`
 * for the school's scope version, then pushes, and retries once with the version a `scope_changed`
 * refusal carries.
 */
#include "api/api_client.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "api/base_url.h"
#include "api/url_encoding.h"
#include "support/json_parse.h"

namespace vantrel {
namespace {

// An empty platform is sent as "web". The other device fields go out as given.
Json deviceFields(const DeviceDescriptor& device) {
  return Json{{"deviceId", device.deviceId},
              {"deviceName", device.deviceName},
              {"platform", device.platform.empty() ? "web" : device.platform},
              {"appVersion", device.appVersion}};
}

// The answer's body as a JSON object; empty, unreadable, nested too deep or not an object: {}.
Json readBody(const std::string& body) {
  // Parsing is bounded by `kMaxAnswerDepth`. An array or scalar answer also becomes `{}`, so
  // callers can `find` keys without checking the type.
  Json parsed = parseJsonWithin(body, kMaxAnswerDepth);
  return parsed.is_object() ? parsed : Json::object();
}

// A school identifier as text, whether the service wrote it as text or as a number.
std::string identifierText(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  // A number is written out by `dump`, so 42 becomes "42" and can match a text identifier.
  if (value.is_number()) return value.dump();
  return "";
}

// A membership's scope version as a number; 0 when absent or unreadable.
int64_t scopeVersionOf(const Json& membership) {
  const auto found = membership.find("scopeVersion");
  if (found == membership.end()) return 0;
  if (found->is_number_integer()) return found->get<int64_t>();
  if (found->is_number_float()) {
    const double value = found->get<double>();
    // A fraction is truncated toward zero, so 3.9 gives 3. NaN and infinities give 0.
    return std::isfinite(value) ? static_cast<int64_t>(value) : 0;
  }
  if (found->is_string()) {
    const std::string text = found->get<std::string>();
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // The whole text must be a base-10 integer: "12" gives 12, while "12a" and "" give 0.
    return !text.empty() && *end == '\0' ? value : 0;
  }
  return 0;
}

// The scope version to push again with after `error`, when it is a usable scope_changed
// refusal: status 409, code scope_changed, details.scopeVersion a finite number above 0.
std::optional<Json> retryScopeVersion(const VantrelApiError& error) {
  // Only a 409 whose code is `scope_changed` qualifies. Any other refusal gets no retry.
  if (error.status() != 409 || error.code() != "scope_changed") return std::nullopt;
  const auto found = error.details().find("scopeVersion");
  if (found == error.details().end() || !found->is_number()) return std::nullopt;
  const double value = found->get<double>();
  // A version of 0, a negative one or a non-finite one is refused.
  if (!std::isfinite(value) || value <= 0) return std::nullopt;
  // The value is returned as the service sent it, so the retry body carries it unchanged.
  return *found;
}

std::string bootstrapPath(const std::string& schoolId) {
  return "/sync/bootstrap?" + formEncode({{"schoolId", schoolId}});
}

}  // namespace

// The base URL is normalized once here, and every request URL starts with it.
ApiClient::ApiClient(Transport& transport, std::string_view baseUrl)
    : transport_(transport), baseUrl_(normalizeBaseUrl(baseUrl)) {}

void ApiClient::setAccessToken(std::optional<std::string> token) {
  std::lock_guard lock(tokenMutex_);
  // `nullopt` clears the token. Later requests without an explicit token then carry no
  // Authorization header.
  accessToken_ = token.value_or("");
}

HttpResponse ApiClient::exchange(const char* method, const std::string& path, const Json* body,
                                 Scope scope, const std::string* accessToken) {
  HttpRequest request;
  request.method = method;
  // The URL is the base, then `kPathPrefix`, then the path. Callers pass paths that start with
  // "/".
  request.url = baseUrl_ + kPathPrefix + path;
  request.headers["Content-Type"] = "application/json";
  if (scope == Scope::kSync) {
    request.headers["X-Vantrel-Contract"] = kContractVersion;
    request.headers["X-Vantrel-Client"] = kClientName;
  }
  // An explicit token replaces the stored one. The lock is held only while the stored token is
  // read, never across `send`.
  if (accessToken) {
    request.headers["Authorization"] = "Bearer " + *accessToken;
  } else {
    std::lock_guard lock(tokenMutex_);
    if (!accessToken_.empty()) request.headers["Authorization"] = "Bearer " + accessToken_;
  }
  if (body) request.body = body->dump();

  HttpResponse response = transport_.send(request);
  // Any status outside 200–299 throws. The error is built from the body read by `readBody`, so an
  // unreadable error body gives `{}`.
  if (response.status < 200 || response.status > 299)
    throw readApiError(response.status, response.statusText, readBody(response.body));
  return response;
}

Json ApiClient::send(const char* method, const std::string& path, const Json* body, Scope scope) {
  return readBody(exchange(method, path, body, scope).body);
}

Json ApiClient::registerAccount(const Registration& registration, const DeviceDescriptor& device) {
  Json body{{"firstName", registration.firstName},
            {"lastName", registration.lastName},
            {"email", registration.email},
            {"password", registration.password},
            {"displayName", registration.displayName}};
  // `update` merges the device fields into the registration body.
  body.update(deviceFields(device));
  return send("POST", "/auth/register", &body, Scope::kAccount);
}

Json ApiClient::login(const std::string& identifier, const std::string& password,
                      const DeviceDescriptor& device) {
  Json body{{"identifier", identifier}, {"password", password}};
  body.update(deviceFields(device));
  return send("POST", "/auth/login", &body, Scope::kAccount);
}

Json ApiClient::requestPasswordReset(const std::string& email) {
  const Json body{{"email", email}};
  return send("POST", "/auth/password/forgot", &body, Scope::kAccount);
}

Json ApiClient::resetPassword(const std::string& email, const std::string& code,
                              const std::string& password) {
  const Json body{{"email", email}, {"code", code}, {"password", password}};
  return send("POST", "/auth/password/reset", &body, Scope::kAccount);
}

Json ApiClient::refresh(const std::string& refreshToken) {
  const Json body{{"refreshToken", refreshToken}};
  return send("POST", "/auth/refresh", &body, Scope::kAccount);
}

Json ApiClient::logout(const std::string& accessToken) {
  const Json body = Json::object();
  return readBody(exchange("POST", "/auth/logout", &body, Scope::kAccount, &accessToken).body);
}

Json ApiClient::updateAccount(const AccountChange& change) {
  Json body{{"firstName", change.firstName},
            {"lastName", change.lastName},
            {"email", change.email},
            {"currentPassword", change.currentPassword}};
  // `newPassword` is sent only when it is non-empty; otherwise the key is absent.
  if (!change.newPassword.empty()) body["newPassword"] = change.newPassword;
  return send("PATCH", "/auth/account", &body, Scope::kAccount);
}

Json ApiClient::me() {
  return send("GET", "/me", nullptr, Scope::kAccount);
}

int64_t ApiClient::currentScopeVersion(const std::string& schoolId) {
  // Sync scope, so this `/me` call carries the contract headers, unlike `me()`.
  const Json answer = send("GET", "/me", nullptr, Scope::kSync);
  const auto memberships = answer.find("memberships");
  if (memberships != answer.end() && memberships->is_array()) {
    for (const auto& membership : *memberships) {
      // Memberships that are not objects, lack `schoolId` or name another school are skipped.
      // `identifierText` lets a numeric 7 match "7".
      if (!membership.is_object() || !membership.contains("schoolId") ||
          identifierText(membership["schoolId"]) != schoolId)
        continue;
      const int64_t version = scopeVersionOf(membership);
      // The first matching membership decides. An absent or unreadable version, read as 0, is sent
      // as 1.
      return version == 0 ? 1 : version;
    }
  }
  // No membership for the school ends in a `UserError` coded `membership_missing`.
  throw UserError("Votre accès à cet établissement est introuvable.", "membership_missing");
}

Json ApiClient::schools() {
  return send("GET", "/schools", nullptr, Scope::kAccount);
}

Json ApiClient::createSchool(const std::string& name, const std::string& city,
                             const std::string& country) {
  const Json body{{"name", name}, {"city", city}, {"country", country}};
  return send("POST", "/schools", &body, Scope::kAccount);
}

Json ApiClient::listPosts(const std::string& schoolId) {
  // The school identifier is percent-encoded, so it cannot alter the path.
  return send("GET", "/schools/" + encodeUriComponent(schoolId) + "/posts", nullptr, Scope::kSync);
}

Json ApiClient::activatePost(const std::string& schoolId, const std::string& postId,
                             const std::string& pin) {
  const Json body{{"pin", pin}};
  return send("POST",
              "/schools/" + encodeUriComponent(schoolId) + "/posts/" + encodeUriComponent(postId) +
                  "/activate",
              &body, Scope::kSync);
}

Json ApiClient::lockPost(const std::string& schoolId) {
  const Json body = Json::object();
  return send("POST", "/schools/" + encodeUriComponent(schoolId) + "/posts/lock", &body,
              Scope::kSync);
}

Json ApiClient::migrateLegacySchool(const std::string& legacySchoolId) {
  const Json body = Json::object();
  return send("POST", "/legacy/v1/schools/" + encodeUriComponent(legacySchoolId) + "/migrate",
              &body, Scope::kAccount);
}

Json ApiClient::bootstrap(const std::string& schoolId) {
  return send("GET", bootstrapPath(schoolId), nullptr, Scope::kAccount);
}

std::string ApiClient::bootstrapText(const std::string& schoolId) {
  // Same request as `bootstrap`, but the raw text is returned unparsed, moved out of the answer. A
  // non-2xx status still throws.
  return std::move(exchange("GET", bootstrapPath(schoolId), nullptr, Scope::kAccount).body);
}

Json ApiClient::pull(const std::string& schoolId, int64_t after, int limit) {
  // `after` and `limit` are sent as decimal text in a form-encoded query.
  const std::string query = formEncode(
      {{"schoolId", schoolId}, {"after", std::to_string(after)}, {"limit", std::to_string(limit)}});
  return send("GET", "/sync/pull?" + query, nullptr, Scope::kAccount);
}

Json ApiClient::pushWithScopeVersion(const std::string& schoolId, const Json& scopeVersion,
                                     const Json& operations) {
  const Json body{
      {"schoolId", schoolId}, {"scopeVersion", scopeVersion}, {"operations", operations}};
  return send("POST", "/sync/push", &body, Scope::kSync);
}

Json ApiClient::push(const std::string& schoolId, const Json& operations) {
  std::optional<Json> retryWith;
  try {
    // An error from the `/me` lookup reaches the same handler as an error from the push.
    return pushWithScopeVersion(schoolId, currentScopeVersion(schoolId), operations);
  } catch (const VantrelApiError& error) {
    retryWith = retryScopeVersion(error);
    // Anything other than a usable `scope_changed` refusal is rethrown unchanged.
    if (!retryWith) throw;
  }
  // Exactly one retry: a second refusal propagates to the caller.
  return pushWithScopeVersion(schoolId, *retryWith, operations);
}

Json ApiClient::command(const std::string& schoolId, const Json& entry) {
  // A single entry is sent as a one-element operations array, with no `scope_changed` retry.
  return pushWithScopeVersion(schoolId, currentScopeVersion(schoolId), Json::array({entry}));
}

}  // namespace vantrel
