#pragma once
// The signed-in account on this device: its tokens (kept between launches), the device's
// identifier, the account's school list with its cache, and the active workstation post. The
// sync engine reaches the service through it (SyncSession).
//
// Thread-safe: the interface's requests and the sync engine's background thread call it at
// once. Only one refresh of the access token runs at a time; the others wait for its result.

#include <mutex>
#include <optional>
#include <string>

#include "access/effective_permissions.h"
#include "api/api_client.h"
#include "session/session_record.h"
#include "store/local_values.h"
#include "support/background_worker.h"
#include "support/clock.h"
#include "support/random.h"
#include "sync/sync_session.h"

namespace vantrel {

inline constexpr const char* kSignInRequiredMessage =
    "Connectez-vous pour accéder à vos établissements.";
// The school list cache: this prefix, ":" and the account identifier ("anonymous" without one).
inline constexpr const char* kSchoolListCachePrefix = "tembra:vantrel-web:schools";
// Refresh the access token when it expires within this delay.
inline constexpr int64_t kAccessRefreshMarginMillis = 30000;
// Sign-outs waiting to be told to the service; past this, one more is not told (the service
// ends the session when its tokens expire all the same).
inline constexpr size_t kSignOutsPending = 16;

// What the sign-up form gives.
struct RegistrationForm {
  std::string firstName;
  std::string lastName;
  std::string email;
  std::string password;
};

class AccountSession final : public SyncSession {
 public:
  struct Dependencies {
    ApiClient& client;
    ValueStore& persistentValues;  // kept on disk (localStorage)
    ValueStore& processValues;     // kept while the program runs (sessionStorage)
    const Clock& clock;
    RandomSource& random;
    // Name and platform sent with sign-in and registration; the identifier is this device's.
    DeviceDescriptor device;
  };

  explicit AccountSession(Dependencies dependencies);
  // Tells the service of the sign-outs still queued first (each bounded by the transport's
  // time-outs).

  // Takes up the kept session when it is usable (isUsableSession); returns whether the
  // account is signed in. Never reaches the network.
  bool restoreSession();
  // Keeps a session answer (sign-in, registration, refresh): the device identifier, the
  // tokens and their expiry, and the account's identifier and name (from the answer, else
  // from the session it replaces).
  void persistAuth(const Json& answer, const std::string& accountId,
                   const std::string& accountName);

  // Raises kSignInRequiredMessage without a session; refreshes the access token first when it
  // expires within 30 s (a failed refresh raises the service's error).
  ApiClient& authenticatedClient() override;

  // `identifier` as typed: trimmed and lower-cased here.
  void login(const std::string& identifier, const std::string& password);
  void registerAccount(const RegistrationForm& form);
  void requestPasswordReset(const std::string& email);
  void resetPassword(const std::string& email, const std::string& code,
                     const std::string& password);
  // Forgets the session here and in both stores and clears the token. The device identifier,
  // the caches and the schools' local copies stay. The service is told on a thread of its own
  // to end the session (after a refresh when the access token has expired): logout() never
  // waits for the network and never fails, whether or not the service can be reached.
  void logout();

  Json getAccount();
  // Sends the change; the session's account name becomes the returned display name, else the
  // last and first names. Returns the service's `account`.
  Json updateAccount(const AccountChange& change);

  // The school choices: fetched and cached per account; when the fetch fails, the cached list,
  // else the error.
  Json listSchools();

  bool authenticated() const;
  std::string accountId() const override;
  std::string accountName() const;
  // This device's identifier, created and kept on first need.
  std::string currentDeviceId() const;
  std::string deviceId() const override { return currentDeviceId(); }

  std::optional<ActivePostContext> activePost() const override;
  void setActivePost(ActivePostContext context);
  void clearActivePost() override;

 private:
  // Keeps an answer with the lock held.
  void persistAuthLocked(const Json& answer, const std::string& accountId,
                         const std::string& accountName);
  // Signs in with a sign-in or registration answer.
  void takeSignInAnswer(const Json& answer, const std::string& fallbackName);
  DeviceDescriptor deviceDescriptor() const;
  std::string schoolListCacheKey() const;

  Dependencies dependencies_;
  mutable std::mutex mutex_;  // guards the fields below
  std::optional<SessionRecord> session_;
  std::optional<ActivePostContext> activePost_;
  std::mutex refreshMutex_;         // held by the one running refresh
  mutable std::mutex deviceMutex_;  // so that two first needs create one identifier

  // Tells the service that a session ended; runs on signOuts_.
  void tellSignOut(const SessionRecord& ended);
  // Sign-outs are told one after the other, away from the caller; the ones still queued are
  // told before the session object goes. Last, so that it stops before the members it uses.
  BackgroundWorker signOuts_{kSignOutsPending};
};

}  // namespace vantrel
