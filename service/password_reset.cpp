// Account changes and password reset by a 6-digit code. The code reaches the user by e-mail:
// through the SMTP server when one is configured, otherwise (or when that server fails) as a
// message file in the data folder's outbox/ for the administrator to send. Only the code's
// hash is kept, and the service never logs the code.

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
constexpr int kResetAttempts = 5;
constexpr int kCodeIterations = 10000;

std::function<void(const std::string&)> logOf(const Config& config) {
  if (config.log) return config.log;
  return [](const std::string& line) { std::cerr << line << std::endl; };
}

}  // namespace

std::unique_ptr<Mailer> Service::makeResetMailer(const Config& config, const Clock& clock,
                                                 RandomSource& random) {
  const std::filesystem::path folder = config.dataDir / "outbox";
  auto outbox = std::make_unique<OutboxFolderMailer>(folder, config.smtp.from, clock, random);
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
  const std::string storedHash = database_->with([&](SqlConnection& sql) {
    return sql
        .textOf("SELECT password_hash FROM accounts WHERE account_id = $1", {caller.accountId})
        .value_or("");
  });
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
    transaction.commit();
  });
  return Json{{"account", Json{{"accountId", caller.accountId},
                               {"displayName", displayName},
                               {"firstName", firstName},
                               {"lastName", lastName},
                               {"email", email}}}};
}

Json Service::requestPasswordReset(const Json& body) {
  const std::string email = lowerCase(optionalText(body, "email"));
  const auto accountId = database_->with([&](SqlConnection& sql) {
    return sql.textOf("SELECT account_id FROM accounts WHERE email = $1", {email});
  });
  if (accountId) {
    uint8_t bytes[4];
    random_.fill(bytes, sizeof bytes);
    const uint32_t number =
        (uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3]) %
        1000000;
    char code[8];
    std::snprintf(code, sizeof code, "%06u", number);
    const int64_t expires = clock_.nowMillis() / 1000 + kResetSeconds;
    database_->with([&](SqlConnection& sql) {
      sql.run(
          "INSERT INTO password_resets (account_id, code_hash, expires_at, attempts) VALUES ($1, "
          "$2, $3, 0) "
          "ON CONFLICT (account_id) DO UPDATE SET code_hash = $2, expires_at = $3, attempts = 0",
          {*accountId, pbkdf2Text(code, random_, kCodeIterations), expires});
    });
    // The caller's answer is the same whatever happens to the message: a failure here must
    // not tell that the address has an account.
    try {
      resetMailer_->send(passwordResetMessage(email, code, kResetSeconds / 60));
    } catch (const std::exception& error) {
      logOf(config_)(std::string("code de réinitialisation ni envoyé ni déposé : ") + error.what());
    }
  }
  return Json::object();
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
  bool done = false;
  database_->with([&](SqlConnection& sql) {
    WriteTransaction transaction(sql);
    std::string accountId, codeHash;
    int64_t expires = 0, attempts = 0;
    sql.run(
        "SELECT a.account_id, r.code_hash, r.expires_at, r.attempts FROM accounts a "
        "JOIN password_resets r ON r.account_id = a.account_id WHERE a.email = $1",
        {email}, [&](const SqlRow& row) {
          accountId = std::string(row.text(0));
          codeHash = std::string(row.text(1));
          expires = row.integer(2);
          attempts = row.integer(3);
        });
    if (accountId.empty() || expires <= now || attempts >= kResetAttempts) return;
    if (!verifyPbkdf2Text(code, codeHash)) {
      sql.run("UPDATE password_resets SET attempts = attempts + 1 WHERE account_id = $1",
              {accountId});
      transaction.commit();
      return;
    }
    sql.run("UPDATE accounts SET password_hash = $1 WHERE account_id = $2",
            {pbkdf2Text(password, random_, config_.passwordIterations), accountId});
    sql.run("DELETE FROM password_resets WHERE account_id = $1", {accountId});
    // Whoever held the old password is signed out everywhere.
    sql.run("UPDATE sessions SET revoked = 1 WHERE account_id = $1", {accountId});
    transaction.commit();
    done = true;
  });
  if (!done) throw ApiError(400, "invalid_reset_code", kInvalid);
  return Json::object();
}

}  // namespace vantrel::service
