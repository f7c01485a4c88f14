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
#include "auth/tokens.h"
#include "config.h"
#include "mail/mailer.h"
#include "storage/database.h"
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
  Json registerAccount(const Json& body);
  Json login(const Json& body);
  Json refresh(const Json& body);
  // The claims of a valid access token of a live session, else ApiError 401.
  AccessClaims authenticate(const std::string& bearerToken);
  Json me(const AccessClaims& caller);
  Json updateAccount(const AccessClaims& caller, const Json& body);
  // Answers the same whether or not the account exists.
  Json requestPasswordReset(const Json& body);
  Json resetPassword(const Json& body);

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
  Json sessionAnswer(const std::string& accountId, const std::string& sessionId,
                     const std::string& deviceId, bool withAccount);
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
};

// Reads a required text field of a request body, trimmed, else ApiError 400 with `message`.
std::string requiredText(const Json& body, const char* field, const char* message);
// A text field of a request body, or "" when absent or not text.
std::string optionalText(const Json& body, const char* field);
// E-mail addresses are compared without case.
std::string lowerCase(std::string text);

}  // namespace vantrel::service
