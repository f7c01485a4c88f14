#pragma once
// The service's operations as a typed API: accounts and sessions, schools, workstation posts
// and sync. The HTTP layer decodes requests into these calls; tests may call them directly.
// Every refusal is an ApiError. Thread-safe.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "access/effective_permissions.h"
#include "auth/attempt_limits.h"
#include "auth/limits.h"
#include "auth/tokens.h"
#include "config.h"
#include "mail/mailer.h"
#include "storage/database.h"
#include "support/background_worker.h"
#include "support/clock.h"
#include "support/json.h"
#include "support/random.h"
#include "sync/commands.h"
#include "sync/school_snapshots.h"

namespace vantrel::service {

struct DeviceInfo {
  std::string deviceId;
  std::string deviceName;
};

class Service {
 public:
  Service(Config config, std::unique_ptr<Database> database, const Clock& clock,
          RandomSource& random);

  // Opens the database and the signing key named by the configuration.
  static std::unique_ptr<Service> open(const Config& config, const Clock& clock,
                                       RandomSource& random);

  // --- accounts (accounts.cpp)
  // `clientAddress` is the caller's network address, for the limits per address; empty for a
  // caller inside this process (never limited).
  Json registerAccount(const Json& body);
  // ApiError 429 too_many_attempts after too many failed sign-ins of the address or of the
  // identifier, whether or not an account has it.
  Json login(const Json& body, const std::string& clientAddress = "");
  // A refresh token serves once; asked for again within a few seconds (its answer was lost),
  // the same answer comes back, once. Any other reuse ends the session.
  Json refresh(const Json& body);
  // The claims of a valid access token of a live session, else ApiError 401.
  AccessClaims authenticate(const std::string& bearerToken);
  // Ends the caller's session: its access and refresh tokens stop working.
  Json logout(const AccessClaims& caller);
  Json me(const AccessClaims& caller);
  // A new password ends the account's other sessions.
  Json updateAccount(const AccessClaims& caller, const Json& body);
  // Answers at once and the same whether or not the account exists: the code is made and
  // sent on the background worker. ApiError 429 after too many requests from the address.
  Json requestPasswordReset(const Json& body, const std::string& clientAddress = "");
  // ApiError 429 after too many wrong codes for the e-mail address, whatever codes were asked
  // for.
  Json resetPassword(const Json& body);
  // Returns once the reset messages asked for so far are sent or filed.
  void waitForResetMailForTest() { resetWorker_.waitUntilIdleForTest(); }

  // --- schools (schools.cpp)
  Json schools(const AccessClaims& caller);
  Json createSchool(const AccessClaims& caller, const Json& body);

  // --- posts (posts.cpp)
  Json listPosts(const AccessClaims& caller, const std::string& schoolId);
  Json activatePost(const AccessClaims& caller, const std::string& schoolId,
                    const std::string& postId, const Json& body);
  Json lockPost(const AccessClaims& caller, const std::string& schoolId);

  // --- sync (sync/bootstrap_and_pull.cpp, sync/push.cpp)
  // The answer as JSON text in pieces of about a megabyte (a large school's answer runs to
  // hundreds of megabytes: no single buffer is grown and copied); the records are copied as
  // stored, never parsed.
  std::vector<std::string> bootstrap(const AccessClaims& caller, const std::string& schoolId);
  Json pull(const AccessClaims& caller, const std::string& schoolId, int64_t after, int64_t limit);
  Json push(const AccessClaims& caller, const Json& body);

  const Config& config() const { return config_; }
  // The command types push accepts; register before serving.
  CommandRegistry& commands() { return commands_; }

  // Stores records as if pushed, in one transaction; for benchmarks of large schools.
  void importRecordsForTest(const std::string& schoolId, const std::vector<Json>& records);

 private:
  // The answer of a sign-in or refresh: an access token issued at `issuedAt` (seconds) and
  // `refreshToken`, stored unless it already is.
  Json sessionAnswer(const std::string& accountId, const std::string& sessionId,
                     const std::string& deviceId, bool withAccount, const std::string& refreshToken,
                     int64_t issuedAt);
  // Makes, stores and sends a reset code for the address if it has an account and may have
  // one more; runs on resetWorker_ (password_reset.cpp).
  void sendResetCode(const std::string& email);
  // The caller's membership role in a school, else ApiError 403.
  std::string requireMembership(const AccessClaims& caller, const std::string& schoolId);
  std::string newId() { return newUuid(random_); }
  // The mailer of reset codes the configuration asks for (password_reset.cpp); throws
  // MailError for unusable SMTP settings.
  static std::unique_ptr<Mailer> makeResetMailer(const Config& config, const Clock& clock,
                                                 RandomSource& random);

  // The posts of a school and the one the session has active there.
  struct PostsOfSchool {
    Json summaries = Json::array();
    bool hasActivePosts = false;
    std::optional<ActivePostContext> active;
    struct Secret {
      std::string status;
      std::string pinHash;
    };
    std::map<std::string, Secret> pinHashes;  // by post identifier
  };
  PostsOfSchool postsOfSchool(SqlConnection& sql, const std::string& schoolId,
                              const std::string& sessionId);
  // The session's active post in the school; nullopt while the school has no active post.
  // ApiError 423 post_locked when the school has posts and the session none.
  std::optional<ActivePostContext> requireActivePost(SqlConnection& sql,
                                                     const std::string& schoolId,
                                                     const AccessClaims& caller);
  // Whether the post may write this record (`data` for an upsert; `current` the stored one).
  static bool mayWrite(const ActivePostContext& post, const std::string& type, const Json& data,
                       const Json* current);

  Config config_;
  std::unique_ptr<Database> database_;
  const Clock& clock_;
  RandomSource& random_;
  std::string signingKey_;
  CommandRegistry commands_;
  SchoolSnapshots snapshots_;  // for posts limited to sections
  // Checked against when an address has no account, made on first need with this service's
  // iteration count.
  std::once_flag unknownAccountHashMade_;
  std::string unknownAccountHash_;
  // Made with the other members, so that unusable SMTP settings stop the start.
  std::unique_ptr<Mailer> resetMailer_ = makeResetMailer(config_, clock_, random_);
  // Failed sign-ins and reset requests per client address (accounts.cpp, password_reset.cpp).
  AddressAttemptLimit signInFailuresByAddress_{kSignInFailuresPerAddress};
  AddressAttemptLimit resetRequestsByAddress_{kResetRequestsPerAddress};
  // Last, so that it stops (after finishing its jobs) before the members its jobs use.
  BackgroundWorker resetWorker_{kResetMessagesPending};
};

// Reads a required text field of a request body, trimmed, else ApiError 400 with `message`.
std::string requiredText(const Json& body, const char* field, const char* message);
// A text field of a request body, or "" when absent or not text.
std::string optionalText(const Json& body, const char* field);
// E-mail addresses are compared without case.
std::string lowerCase(std::string text);

}  // namespace vantrel::service
