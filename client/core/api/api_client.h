#pragma once
// ApiClient: the client core's one way to the service's REST contract under /api/vantrel/v2.
// It builds addresses and headers, sends JSON, turns error answers into VantrelApiError and
// knows the scope-version handshake of the sync push.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "api/api_error.h"
#include "api/transport.h"
#include "support/json.h"

namespace vantrel {

// Who is signing in, sent with sign-in and registration.
struct DeviceDescriptor {
  std::string deviceId;
  std::string deviceName = "Vantrel Web";
  std::string platform;  // sent as "web" when empty
  std::string appVersion = "0.3.2-web";
};

struct Registration {
  std::string firstName;
  std::string lastName;
  std::string email;
  std::string password;
  std::string displayName;
};

struct AccountChange {
  std::string firstName;
  std::string lastName;
  std::string email;
  std::string currentPassword;
  std::string newPassword;  // not sent when empty
};

// Every operation returns the answer's JSON object, or raises VantrelApiError when the service
// answers with a status outside 200–299, or NetworkError (from the transport) when no answer
// arrives. An answer that is empty or not a JSON object reads as an empty object.
//
// Thread-safe: operations may run from several threads at once; each request reads the access
// token once. The transport must outlive the client.
class ApiClient {
 public:
  static constexpr const char* kPathPrefix = "/api/vantrel/v2";
  // Sent on sync-scoped requests only, as X-Vantrel-Contract and X-Vantrel-Client.
  static constexpr const char* kContractVersion = "2.1";
  static constexpr const char* kClientName = "vantrel-web/0.3.2";
  static constexpr int kDefaultPullLimit = 200;

  // `baseUrl` is the base address setting; see normalizeBaseUrl() in api/base_url.h for how
  // it is read.
  ApiClient(Transport& transport, std::string_view baseUrl);

  // The token sent as "Authorization: Bearer …"; nullopt or empty clears it. The token is
  // never written anywhere else.
  void setAccessToken(std::optional<std::string> token);

  const std::string& baseUrl() const { return baseUrl_; }

  // --- accounts (the session answer: accessToken, refreshToken, expiresAt, deviceId, account)
  Json registerAccount(const Registration& registration, const DeviceDescriptor& device);
  Json login(const std::string& identifier, const std::string& password,
             const DeviceDescriptor& device);
  Json requestPasswordReset(const std::string& email);
  Json resetPassword(const std::string& email, const std::string& code,
                     const std::string& password);
  Json refresh(const std::string& refreshToken);
  // Ends on the service the session that `accessToken` belongs to (its refresh token stops
  // working). Sent with that token, not the client's current one, so that a sign-out told
  // after the next sign-in still ends the right session.
  Json logout(const std::string& accessToken);
  Json updateAccount(const AccountChange& change);
  Json me();

  // The scope version of the signed-in account in the school, from its memberships in /me
  // (1 when the service gives none or 0). Raises UserError "Votre accès à cet établissement est
  // introuvable." when the account has no membership there.
  int64_t currentScopeVersion(const std::string& schoolId);

  // --- schools and workstation posts
  Json schools();
  Json createSchool(const std::string& name, const std::string& city, const std::string& country);
  Json listPosts(const std::string& schoolId);
  Json activatePost(const std::string& schoolId, const std::string& postId, const std::string& pin);
  Json lockPost(const std::string& schoolId);
  Json migrateLegacySchool(const std::string& legacySchoolId);

  // --- sync
  Json bootstrap(const std::string& schoolId);
  // The same request as bootstrap(), with the same errors, but the answer's body as it
  // arrived: a large school's answer is read by readBootstrapAnswer (api/bootstrap_reader.h)
  // without a parsed document of it.
  std::string bootstrapText(const std::string& schoolId);
  Json pull(const std::string& schoolId, int64_t after, int limit = kDefaultPullLimit);
  // Pushes outbox entries (a JSON array) with the current scope version. When the service
  // refuses with 409 scope_changed and gives the new version as details.scopeVersion (a number
  // above 0), the same push is sent once more with that version; its answer or error is the
  // result. Any other error, and a second refusal, are raised unchanged.
  Json push(const std::string& schoolId, const Json& operations);
  // Pushes one command entry alone with the current scope version, without the scope_changed
  // retry: the caller reports that refusal.
  Json command(const std::string& schoolId, const Json& entry);

 private:
  enum class Scope { kAccount, kSync };
  // Sends to kPathPrefix + `path` (already encoded); `body` null for none; with `accessToken`
  // instead of the current one when given. Returns the answer when its status is within
  // 200–299, raises VantrelApiError otherwise.
  HttpResponse exchange(const char* method, const std::string& path, const Json* body, Scope scope,
                        const std::string* accessToken = nullptr);
  // exchange() with the answer's body read as a JSON object.
  Json send(const char* method, const std::string& path, const Json* body, Scope scope);
  Json pushWithScopeVersion(const std::string& schoolId, const Json& scopeVersion,
                            const Json& operations);

  Transport& transport_;
  const std::string baseUrl_;
  std::mutex tokenMutex_;
  std::string accessToken_;
};

}  // namespace vantrel
