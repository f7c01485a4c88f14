/*
 * Keeps the signed-in session as a SessionRecord. The record is held in memory, mirrored under one
 * key in a per-process store and a persistent store, and its access token is pushed into the
 * shared API client. Sign-in, registration and refresh all end in persistAuthLocked, which builds
 * the record from the service's answer. authenticatedClient restores or refreshes the session
 * before handing out the client. logout clears every copy and then queues the service call. mutex_
 * guards the session and the active post, deviceMutex_ guards the device id, and refreshMutex_
 * serialises refreshes in authenticatedClient.
 */
#include "session/account_session.h"

#include "records/offline_state.h"
#include "support/french_text.h"
#include "support/text.h"
#include "support/user_error.h"

namespace vantrel {

namespace {

// Returns the first non-empty text, or an empty string when all are empty.
std::string firstNonEmpty(std::initializer_list<std::string> texts) {
  for (const std::string& text : texts) {
    if (!text.empty()) return text;
  }
  return {};
}

}  // namespace

AccountSession::AccountSession(Dependencies dependencies)
    : dependencies_(std::move(dependencies)) {}

bool AccountSession::restoreSession() {
  std::lock_guard lock(mutex_);
  // The per-process copy wins; the persistent one is read only when the per-process copy is
  // missing.
  std::optional<Json> kept = dependencies_.processValues.getJson(kSessionKey);
  if (!kept) kept = dependencies_.persistentValues.getJson(kSessionKey);
  const SessionRecord record = sessionRecordFromJson(kept.value_or(Json()));
  // If the stored record is unusable, memory is left as it was, and the answer is true only if a
  // session was already held.
  if (!isUsableSession(record, dependencies_.clock.nowMillis())) return session_.has_value();
  session_ = record;
  // Copies the record into the per-process store so the next restore finds it there.
  dependencies_.processValues.setJson(kSessionKey, toJson(record));
  dependencies_.client.setAccessToken(record.accessToken);
  return true;
}

void AccountSession::persistAuth(const Json& answer, const std::string& accountId,
                                 const std::string& accountName) {
  std::lock_guard lock(mutex_);
  persistAuthLocked(answer, accountId, accountName);
}

void AccountSession::persistAuthLocked(const Json& answer, const std::string& accountId,
                                       const std::string& accountName) {
  SessionRecord record;
  // The answer's device id wins, else the kept or a newly made one. It is written back so that
  // currentDeviceId returns it from then on.
  record.deviceId = firstNonEmpty({textOrEmpty(answer, "deviceId"), currentDeviceId()});
  {
    std::lock_guard device(deviceMutex_);
    dependencies_.persistentValues.setText(kDeviceKey, record.deviceId);
  }
  // Id and name fall back to the previous session's, so a refresh answer without them keeps them.
  // takeSignInAnswer clears the session first, so a sign-in does not inherit them.
  const SessionRecord previous = session_.value_or(SessionRecord{});
  record.accountId = firstNonEmpty({accountId, previous.accountId});
  record.accountName = firstNonEmpty({accountName, previous.accountName});
  record.accessToken = textOrEmpty(answer, "accessToken");
  record.refreshToken = textOrEmpty(answer, "refreshToken");
  // The access expiry is derived from the token and the current time; the refresh expiry is kept
  // as the answer's text.
  record.accessExpiresAt = accessTokenExpiry(record.accessToken, dependencies_.clock.nowMillis());
  record.refreshExpiresAt = textOrEmpty(answer, "expiresAt");
  const Json value = toJson(record);
  dependencies_.processValues.setJson(kSessionKey, value);
  dependencies_.persistentValues.setJson(kSessionKey, value);
  session_ = record;
  dependencies_.client.setAccessToken(record.accessToken);
}

ApiClient& AccountSession::authenticatedClient() {
  // When no session is held in memory, one restore from the stores is tried before refusing with a
  // 401.
  if (!authenticated() && !restoreSession()) {
    throw UserError(kSignInRequiredMessage, "not_signed_in", 401);
  }
  // Re-reads the session under mutex_ on every call and throws if it ended since. The answer is
  // true when the expiry minus now is below the margin, which includes an expiry already past, as
  // that gives a negative difference.
  auto expiresSoon = [this] {
    std::lock_guard lock(mutex_);
    if (!session_) throw UserError(kSignInRequiredMessage, "not_signed_in", 401);
    return session_->accessExpiresAt - dependencies_.clock.nowMillis() < kAccessRefreshMarginMillis;
  };
  if (!expiresSoon()) return dependencies_.client;

  // Double-checked: only one thread refreshes, and threads that waited here see the new expiry and
  // return.
  std::lock_guard refreshing(refreshMutex_);
  if (!expiresSoon()) return dependencies_.client;  // another thread refreshed meanwhile
  SessionRecord current;
  {
    std::lock_guard lock(mutex_);
    // A copy, so the network call below runs without mutex_ held.
    current = *session_;
  }
  Json answer = dependencies_.client.refresh(current.refreshToken);
  // The refresh answer gets the session's device id, so persistAuthLocked keeps that id rather
  // than another.
  if (!current.deviceId.empty()) answer["deviceId"] = current.deviceId;
  std::lock_guard lock(mutex_);
  // Comparing refresh tokens tells the refreshed session apart from one that replaced it.
  if (!session_ || session_->refreshToken != current.refreshToken) {
    // Signed out (or in again) while the refresh was under way: that answer is stale.
    throw UserError(kSignInRequiredMessage, "not_signed_in", 401);
  }
  persistAuthLocked(answer, textOrEmpty(answer, "accountId"), textOrEmpty(answer, "accountName"));
  return dependencies_.client;
}

DeviceDescriptor AccountSession::deviceDescriptor() const {
  DeviceDescriptor device = dependencies_.device;
  device.deviceId = currentDeviceId();
  return device;
}

void AccountSession::takeSignInAnswer(const Json& answer, const std::string& fallbackName) {
  // A missing or non-object account part gives an empty object, so the name falls through to the
  // email and then to fallbackName.
  const Json account =
      answer.is_object() && answer.contains("account") ? answer["account"] : Json::object();
  std::lock_guard lock(mutex_);
  session_.reset();  // nothing of a former account carries over
  persistAuthLocked(answer, textOrEmpty(account, "accountId"),
                    firstNonEmpty({textOrEmpty(account, "displayName"),
                                   textOrEmpty(account, "email"), fallbackName}));
}

void AccountSession::login(const std::string& identifier, const std::string& password) {
  // The trimmed, lowercased identifier is also the name kept when the answer gives neither a
  // display name nor an email.
  const std::string normalized = lowerFrench(trimmed(identifier));
  takeSignInAnswer(dependencies_.client.login(normalized, password, deviceDescriptor()),
                   normalized);
}

void AccountSession::registerAccount(const RegistrationForm& form) {
  Registration registration;
  registration.firstName = trimmed(form.firstName);
  registration.lastName = trimmed(form.lastName);
  registration.email = lowerFrench(trimmed(form.email));
  registration.password = form.password;
  // The display name is last name then first name, the order accountNames reads back. When one
  // name is blank, trimming drops the extra space.
  registration.displayName = trimmed(registration.lastName + " " + registration.firstName);
  takeSignInAnswer(dependencies_.client.registerAccount(registration, deviceDescriptor()),
                   registration.email);
}

void AccountSession::requestPasswordReset(const std::string& email) {
  dependencies_.client.requestPasswordReset(lowerFrench(trimmed(email)));
}

void AccountSession::resetPassword(const std::string& email, const std::string& code,
                                   const std::string& password) {
  dependencies_.client.resetPassword(lowerFrench(trimmed(email)), trimmed(code), password);
}

void AccountSession::logout() {
  std::optional<SessionRecord> ended;
  {
    std::lock_guard lock(mutex_);
    // Reset explicitly, because a moved-from optional still holds a value.
    ended = std::move(session_);
    session_.reset();
    activePost_.reset();
    dependencies_.client.setAccessToken(std::nullopt);
    dependencies_.processValues.remove(kSessionKey);
    dependencies_.persistentValues.remove(kSessionKey);
  }
  // Without a refresh token there is nothing to tell the service. Otherwise the lambda takes its
  // own copy of the ended record onto signOuts_.
  if (!ended || ended->refreshToken.empty()) return;
  signOuts_.post([this, ended = std::move(*ended)] { tellSignOut(ended); });
}

void AccountSession::tellSignOut(const SessionRecord& ended) {
  // Best effort: a service out of reach, or a session it already ended, changes nothing here.
  try {
    std::string accessToken = ended.accessToken;
    // An access token near or past its expiry is first refreshed with the ended refresh token,
    // outside refreshMutex_ and without touching the session.
    if (ended.accessExpiresAt - dependencies_.clock.nowMillis() < kAccessRefreshMarginMillis) {
      accessToken = textOrEmpty(dependencies_.client.refresh(ended.refreshToken), "accessToken");
    }
    dependencies_.client.logout(accessToken);
  } catch (const std::exception&) {
  }
}

Json AccountSession::getAccount() {
  const Json answer = authenticatedClient().me();
  return answer.contains("account") ? answer["account"] : Json::object();
}

Json AccountSession::updateAccount(const AccountChange& change) {
  const Json answer = authenticatedClient().updateAccount(change);
  const Json account = answer.contains("account") ? answer["account"] : Json::object();
  // The kept name prefers the service's display name, else the change's last then first name.
  const std::string name = firstNonEmpty(
      {textOrEmpty(account, "displayName"), trimmed(change.lastName + " " + change.firstName)});
  std::lock_guard lock(mutex_);
  // If the user signed out meanwhile, the account is still returned but nothing is kept.
  if (session_) {
    session_->accountName = name;
    const Json value = toJson(*session_);
    dependencies_.processValues.setJson(kSessionKey, value);
    dependencies_.persistentValues.setJson(kSessionKey, value);
  }
  return account;
}

std::string AccountSession::schoolListCacheKey() const {
  const std::string account = accountId();
  // The key embeds the account id, or kAnonymousAccount when there is none, so each account caches
  // its own list.
  return std::string(kSchoolListCachePrefix) + ":" + account;
}

Json AccountSession::listSchools() {
  try {
    const Json answer = authenticatedClient().schools();
    Json schools = answer.contains("schools") && answer["schools"].is_array() ? answer["schools"]
                                                                              : Json::array();
    dependencies_.persistentValues.setJson(schoolListCacheKey(), schools);
    return schools;
  } catch (const std::exception&) {
    const std::optional<Json> cached = dependencies_.persistentValues.getJson(schoolListCacheKey());
    if (cached && cached->is_array()) return *cached;
    throw;
  }
}

bool AccountSession::authenticated() const {
  std::lock_guard lock(mutex_);
  return session_.has_value();
}

std::string AccountSession::accountId() const {
  std::lock_guard lock(mutex_);
  return session_ && !session_->accountId.empty() ? session_->accountId : kAnonymousAccount;
}

std::string AccountSession::accountName() const {
  std::lock_guard lock(mutex_);
  return session_ ? session_->accountName : std::string();
}

std::string AccountSession::currentDeviceId() const {
  std::lock_guard lock(deviceMutex_);
  // An empty kept id counts as none, and a new UUID is then made and kept.
  if (auto kept = dependencies_.persistentValues.getText(kDeviceKey); kept && !kept->empty()) {
    return *kept;
  }
  const std::string created = newUuid(dependencies_.random);
  dependencies_.persistentValues.setText(kDeviceKey, created);
  return created;
}

std::optional<ActivePostContext> AccountSession::activePost() const {
  std::lock_guard lock(mutex_);
  return activePost_;
}

void AccountSession::setActivePost(ActivePostContext context) {
  std::lock_guard lock(mutex_);
  activePost_ = std::move(context);
}

void AccountSession::clearActivePost() {
  std::lock_guard lock(mutex_);
  activePost_.reset();
}

}  // namespace vantrel
