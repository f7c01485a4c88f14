// Account changes and password reset by a 6-digit code. The code reaches the user by e-mail:
// through the SMTP server when one is configured, otherwise (or when that server fails) as a
// message file in the data folder's outbox/ for the administrator to send. Only the code's
// hash is kept, and the service never logs the code. The code is made and sent on a
// background worker, so that a request for a known address takes the same time as one for
// an unknown address; wrong codes, requests and message files are limited (auth/limits.h).

#include <algorithm>
#include <iostream>

#include "api_error.h"
#include "mail/fallback_mailer.h"
#include "mail/outbox_folder_mailer.h"
#include "mail/password_reset_message.h"
#include "mail/smtp_mailer.h"
#include "service.h"
#include "support/crypto.h"

namespace vantrel::service {
namespace {

constexpr int64_t kResetSeconds = 15 * 60;
constexpr int kCodeIterations = 10000;
constexpr const char* kResetCodeKind = "reset_code";
constexpr const char* kResetRequestKind = "reset_request";

std::function<void(const std::string&)> logOf(const Config& config) {
  if (config.log) return config.log;
  return [](const std::string& line) { std::cerr << line << std::endl; };
}

size_t filesIn(const std::filesystem::path& folder) {
  std::error_code error;
  size_t count = 0;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    ++count;
  }
  return count;
}

// Files nothing more once the folder holds `limit` files: a folder nobody empties must not
// grow without end.
class CappedFolderMailer final : public Mailer {
 public:
  CappedFolderMailer(std::unique_ptr<Mailer> folderMailer, std::filesystem::path folder,
                     size_t limit)
      : folderMailer_(std::move(folderMailer)), folder_(std::move(folder)), limit_(limit) {}

  void send(const MailMessage& message) override {
    if (filesIn(folder_) >= limit_) {
      throw MailError("dossier " + folder_.string() + " plein (" + std::to_string(limit_) +
                      " messages à envoyer)");
    }
    folderMailer_->send(message);
  }

 private:
  std::unique_ptr<Mailer> folderMailer_;
  const std::filesystem::path folder_;
  const size_t limit_;
};

}  // namespace

std::unique_ptr<Mailer> Service::makeResetMailer(const Config& config, const Clock& clock,
                                                 RandomSource& random) {
  const std::filesystem::path folder = config.dataDir / "outbox";
  auto outbox = std::make_unique<CappedFolderMailer>(
      std::make_unique<OutboxFolderMailer>(folder, config.smtp.from, clock, random), folder,
      kOutboxFilesAtMost);
  if (config.smtp.url.empty()) return outbox;
  return std::make_unique<FallbackMailer>(
      std::make_unique<SmtpMailer>(config.smtp, clock, random), std::move(outbox),
      [log = logOf(config), folder](const MailError& error) {
        log("e-mail de réinitialisation non envoyé (" + std::string(error.what()) +
            ") ; message déposé dans " + folder.string());
      });
}

Json Service::updateAccount(const AccessClaims& caller, const Json& body) {
  const std::string firstName = requiredText(body, "firstName", "Le prénom est obligatoire.");
  const std::string lastName = requiredText(body, "lastName", "Le nom est obligatoire.");
  const std::string email =
      lowerCase(requiredText(body, "email", "L’adresse e-mail est obligatoire."));
  const std::string current = optionalText(body, "currentPassword");
  const std::string next = optionalText(body, "newPassword");
  if (!next.empty() && next.size() < 8) {
    throw ApiError(400, "weak_password", "Le mot de passe doit contenir au moins 8 caractères.");
  }
  // Wrong current passwords count as failed sign-ins of the account: a stolen access token
  // must not allow guessing the password here instead.
  const int64_t now = clock_.nowMillis() / 1000;
  std::string storedHash, storedEmail;
  const bool allowed = database_->with([&](SqlConnection& sql) {
    sql.run("SELECT password_hash, email FROM accounts WHERE account_id = $1", {caller.accountId},
            [&](const SqlRow& row) {
              storedHash = std::string(row.text(0));
              storedEmail = std::string(row.text(1));
            });
    return takeStoredAttempt(sql, kSignInAttempts, storedEmail, kSignInFailuresPerAccount, now);
  });
  if (!allowed) {
    throw ApiError(429, "too_many_attempts",
                   "Trop d’essais du mot de passe actuel. Réessayez dans un quart d’heure.");
  }
  if (storedHash.empty() || !verifyPbkdf2Text(current, storedHash)) {
    throw ApiError(403, "invalid_password", "Le mot de passe actuel est incorrect.");
  }
  const std::string newHash =
      next.empty() ? storedHash : pbkdf2Text(next, random_, config_.passwordIterations);
  const std::string displayName = lastName + " " + firstName;
  database_->with([&](SqlConnection& sql) {
    WriteTransaction transaction(sql);
    if (sql.integerOf("SELECT 1 FROM accounts WHERE email = $1 AND account_id <> $2",
                      {email, caller.accountId})) {
      throw ApiError(409, "email_taken", "Un compte existe déjà avec cette adresse e-mail.");
    }
    sql.run(
        "UPDATE accounts SET first_name = $1, last_name = $2, display_name = $3, email = $4, "
        "password_hash = $5 WHERE account_id = $6",
        {firstName, lastName, displayName, email, newHash, caller.accountId});
    clearStoredAttempts(sql, kSignInAttempts, storedEmail);
    // Whoever held the old password is signed out, except the caller who changed it.
    if (!next.empty()) {
      sql.run("UPDATE sessions SET revoked = 1 WHERE account_id = $1 AND session_id <> $2",
              {caller.accountId, caller.sessionId});
    }
    transaction.commit();
  });
  return Json{{"account", Json{{"accountId", caller.accountId},
                               {"displayName", displayName},
                               {"firstName", firstName},
                               {"lastName", lastName},
                               {"email", email}}}};
}

Json Service::requestPasswordReset(const Json& body, const std::string& clientAddress) {
  const std::string email = lowerCase(optionalText(body, "email"));
  if (!resetRequestsByAddress_.take(clientAddress, clock_.nowMillis() / 1000)) {
    throw ApiError(429, "too_many_attempts",
                   "Trop de demandes de code depuis cet appareil. Réessayez dans un quart "
                   "d’heure.");
  }
  // Nothing that depends on the address is done here: the answer takes the same time.
  if (!email.empty() && !resetWorker_.post([this, email] { sendResetCode(email); })) {
    logOf(config_)("trop de demandes de réinitialisation en attente : demande ignorée");
  }
  return Json::object();
}

void Service::sendResetCode(const std::string& email) {
  try {
    const int64_t now = clock_.nowMillis() / 1000;
    const auto accountId = database_->with([&](SqlConnection& sql) {
      auto id = sql.textOf("SELECT account_id FROM accounts WHERE email = $1", {email});
      if (id && !takeStoredAttempt(sql, kResetRequestKind, email, kResetRequestsPerAccount, now))
        id.reset();
      return id;
    });
    if (!accountId) return;
    uint8_t bytes[4];
    random_.fill(bytes, sizeof bytes);
    const uint32_t number =
        (uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3]) %
        1000000;
    char code[8];
    std::snprintf(code, sizeof code, "%06u", number);
    const std::string codeHash = pbkdf2Text(code, random_, kCodeIterations);
    database_->with([&](SqlConnection& sql) {
      sql.run(
          "INSERT INTO password_resets (account_id, code_hash, expires_at, attempts) VALUES ($1, "
          "$2, $3, 0) "
          "ON CONFLICT (account_id) DO UPDATE SET code_hash = $2, expires_at = $3, attempts = 0",
          {*accountId, codeHash, now + kResetSeconds});
    });
    resetMailer_->send(passwordResetMessage(email, code, kResetSeconds / 60));
  } catch (const std::exception& error) {
    logOf(config_)(std::string("code de réinitialisation ni envoyé ni déposé : ") + error.what());
  }
}

Json Service::resetPassword(const Json& body) {
  static constexpr const char* kInvalid = "Code invalide ou expiré. Demandez un nouveau code.";
  const std::string email = lowerCase(optionalText(body, "email"));
  const std::string code = optionalText(body, "code");
  const std::string password = optionalText(body, "password");
  if (password.size() < 8) {
    throw ApiError(400, "weak_password", "Le mot de passe doit contenir au moins 8 caractères.");
  }
  const int64_t now = clock_.nowMillis() / 1000;
  // One try is taken for the address before anything is checked, known or not, and whatever
  // codes were asked for meanwhile: a new code does not give more tries.
  std::string accountId, codeHash;
  const bool allowed = database_->with([&](SqlConnection& sql) {
    if (!takeStoredAttempt(sql, kResetCodeKind, email, kResetCodeFailuresPerAccount, now))
      return false;
    sql.run(
        "SELECT a.account_id, r.code_hash FROM accounts a "
        "JOIN password_resets r ON r.account_id = a.account_id "
        "WHERE a.email = $1 AND r.expires_at > $2",
        {email, now}, [&](const SqlRow& row) {
          accountId = std::string(row.text(0));
          codeHash = std::string(row.text(1));
        });
    return true;
  });
  if (!allowed) {
    throw ApiError(429, "too_many_attempts",
                   "Trop de codes erronés pour cette adresse. Réessayez demain.");
  }
  // Without a pending code the typed one is checked against a stand-in, so that the time
  // taken does not tell whether a code was asked for.
  static const std::string standIn = pbkdf2Text("", random_, kCodeIterations);
  const bool valid = verifyPbkdf2Text(code, codeHash.empty() ? standIn : codeHash);
  if (!valid || accountId.empty()) throw ApiError(400, "invalid_reset_code", kInvalid);
  const std::string passwordHash = pbkdf2Text(password, random_, config_.passwordIterations);
  bool done = false;
  database_->with([&](SqlConnection& sql) {
    WriteTransaction transaction(sql);
    // The code serves once, even to two requests that checked it at the same time.
    if (sql.run("DELETE FROM password_resets WHERE account_id = $1 AND code_hash = $2",
                {accountId, codeHash}) == 0) {
      return;
    }
    sql.run("UPDATE accounts SET password_hash = $1 WHERE account_id = $2",
            {passwordHash, accountId});
    // Whoever held the old password is signed out everywhere.
    sql.run("UPDATE sessions SET revoked = 1 WHERE account_id = $1", {accountId});
    clearStoredAttempts(sql, kResetCodeKind, email);
    clearStoredAttempts(sql, kSignInAttempts, email);
    transaction.commit();
    done = true;
  });
  if (!done) throw ApiError(400, "invalid_reset_code", kInvalid);
  return Json::object();
}

}  // namespace vantrel::service
