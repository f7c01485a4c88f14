// Accounts and sessions: registration, sign-in (limited per identifier and per address),
// token refresh, sign-out, the caller's account. Password derivations run outside the
// database lock: each takes a noticeable time, and every request waits for that lock.

#include <algorithm>

#include "api_error.h"
#include "service.h"
#include "support/crypto.h"

namespace vantrel::service {
namespace {

// Both device fields are optional; callers replace an empty device id with a new one.
DeviceInfo deviceOf(const Json& body) {
  return {optionalText(body, "deviceId"), optionalText(body, "deviceName")};
}

bool plausibleEmail(const std::string& email) {
  const size_t at = email.find('@');
  return at != std::string::npos && at > 0 && email.find('.', at) != std::string::npos &&
         email.size() <= 254 && email.find_first_of(" \t\r\n") == std::string::npos;
}

// The columns are read in kAccountColumns order, and the password hash in column 5 is left out of
// the JSON.
Json accountJson(const SqlRow& row) {
  return Json{{"accountId", std::string(row.text(0))},
              {"email", std::string(row.text(1))},
              {"firstName", std::string(row.text(2))},
              {"lastName", std::string(row.text(3))},
              {"displayName", std::string(row.text(4))}};
}

// The trailing space lets callers append a WHERE clause directly.
constexpr const char* kAccountColumns =
    "SELECT account_id, email, first_name, last_name, display_name, password_hash FROM accounts ";

ApiError tooManySignIns() {
  return ApiError(429, "too_many_attempts",
                  "Trop de tentatives de connexion. Réessayez dans un quart d’heure.");
}

ApiError refreshRefused() {
  return ApiError(401, "invalid_refresh_token", "Session expirée. Connectez-vous à nouveau.");
}

}  // namespace

// The refresh token is stored by hash with ON CONFLICT DO NOTHING. A repeated answer for the same
// token and issue time therefore inserts nothing new. The access claims expire at issuedAt plus
// accessTokenSeconds, so issuedAt 1000 with 900 gives 1900.
Json Service::sessionAnswer(const std::string& accountId, const std::string& sessionId,
                            const std::string& deviceId, bool withAccount,
                            const std::string& refreshToken, int64_t issuedAt) {
  // Everything follows from the arguments, so that a refresh answered again is the same.
  AccessClaims claims{accountId, sessionId, deviceId, issuedAt + config_.accessTokenSeconds};
  const int64_t refreshExpires = issuedAt + config_.refreshTokenSeconds;
  Json account;
  database_->with([&](SqlConnection& sql) {
    sql.run(
        "INSERT INTO refresh_tokens (token_hash, session_id, expires_at) VALUES ($1, $2, $3) "
        "ON CONFLICT (token_hash) DO NOTHING",
        {refreshTokenHash(refreshToken), sessionId, refreshExpires});
    sql.run(std::string(kAccountColumns) + "WHERE account_id = $1", {accountId},
            [&](const SqlRow& row) { account = accountJson(row); });
  });
  Json answer{{"accessToken", signAccessToken(claims, signingKey_)},
              {"refreshToken", refreshToken},
              {"expiresAt", formatIsoTimestamp(refreshExpires * 1000)},
              {"deviceId", deviceId},
              {"accountId", accountId}};
  // Only registration and sign-in ask for the full account. The name is added whenever the account
  // row was found.
  if (withAccount) answer["account"] = account;
  if (account.is_object()) answer["accountName"] = account["displayName"];
  return answer;
}

// Everything in the body is validated before any database work. The e-mail is lower-cased, so
// addresses differing only in case count as the same account.
Json Service::registerAccount(const Json& body) {
  const std::string firstName = requiredText(body, "firstName", "Le prénom est obligatoire.");
  const std::string lastName = requiredText(body, "lastName", "Le nom est obligatoire.");
  const std::string email =
      lowerCase(requiredText(body, "email", "L’adresse e-mail est obligatoire."));
  if (!plausibleEmail(email))
    throw ApiError(400, "invalid_email", "L’adresse e-mail n’est pas valide.");
  auto password = body.find("password");
  // size() counts the string's bytes, so the minimum of 8 is a byte count.
  if (password == body.end() || !password->is_string() || password->get<std::string>().size() < 8) {
    throw ApiError(400, "weak_password", "Le mot de passe doit contenir au moins 8 caractères.");
  }
  std::string displayName = optionalText(body, "displayName");
  // With no display name given, it becomes last name, a space, then first name.
  if (displayName.empty()) displayName = lastName + " " + firstName;
  // The costly derivation runs here, before database_->with, so the lock is not held during it.
  const std::string hash =
      pbkdf2Text(password->get<std::string>(), random_, config_.passwordIterations);
  const std::string accountId = newId();
  const std::string sessionId = newId();
  DeviceInfo device = deviceOf(body);
  if (device.deviceId.empty()) device.deviceId = newId();
  database_->with([&](SqlConnection& sql) {
    WriteTransaction transaction(sql);
    // The uniqueness check and both inserts share one write transaction. The throw leaves before
    // commit, so no account or session is committed.
    if (sql.integerOf("SELECT 1 FROM accounts WHERE email = $1", {email})) {
      throw ApiError(409, "email_taken", "Un compte existe déjà avec cette adresse e-mail.");
    }
    sql.run(
        "INSERT INTO accounts (account_id, email, first_name, last_name, display_name, "
        "password_hash, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7)",
        {accountId, email, firstName, lastName, displayName, hash, isoNow(clock_)});
    sql.run(
        "INSERT INTO sessions (session_id, account_id, device_id, created_at) VALUES ($1, $2, $3, "
        "$4)",
        {sessionId, accountId, device.deviceId, isoNow(clock_)});
    transaction.commit();
  });
  // The refresh token is issued at the current time in whole seconds.
  return sessionAnswer(accountId, sessionId, device.deviceId, true, newRefreshToken(random_),
                       clock_.nowMillis() / 1000);
}

Json Service::login(const Json& body, const std::string& clientAddress) {
  // The identifier is lower-cased to match the lower-cased e-mails stored at registration.
  const std::string identifier =
      lowerCase(requiredText(body, "identifier", "Identifiants incorrects."));
  auto password = body.find("password");
  if (password == body.end() || !password->is_string()) {
    throw ApiError(400, "invalid_request", "Identifiants incorrects.");
  }
  // Each try is counted before the derivation and given back when it succeeds; counting the
  // identifier whether or not it has an account keeps the refusal from telling which do.
  const int64_t now = clock_.nowMillis() / 1000;
  // The per-address limiter is taken first, in memory, before any database work.
  if (!signInFailuresByAddress_.take(clientAddress, now)) throw tooManySignIns();
  std::string accountId, hash;
  const bool allowed = database_->with([&](SqlConnection& sql) {
    // The stored per-identifier limit is checked under the lock. If it refuses, the address
    // attempt just taken is given back, since no password was tried.
    if (!takeStoredAttempt(sql, kSignInAttempts, identifier, kSignInFailuresPerAccount, now))
      return false;
    sql.run(std::string(kAccountColumns) + "WHERE email = $1", {identifier},
            [&](const SqlRow& row) {
              accountId = std::string(row.text(0));
              hash = std::string(row.text(5));
            });
    return true;
  });
  if (!allowed) {
    signInFailuresByAddress_.giveBack(clientAddress);
    throw tooManySignIns();
  }
  // An unknown account costs the same derivation as a known one, so that timing does not tell
  // which e-mail addresses have an account.
  std::call_once(unknownAccountHashMade_, [&] {
    unknownAccountHash_ = pbkdf2Text("", random_, config_.passwordIterations);
  });
  const bool valid =
      verifyPbkdf2Text(password->get<std::string>(), hash.empty() ? unknownAccountHash_ : hash);
  // An empty accountId refuses even if the decoy comparison succeeded. On failure, both the
  // address attempt and the identifier attempt stay counted.
  if (accountId.empty() || !valid) {
    throw ApiError(401, "invalid_credentials", "Adresse e-mail ou mot de passe incorrect.");
  }
  // On success both counters are reset: the address attempt goes back and the stored attempts for
  // the identifier are cleared.
  signInFailuresByAddress_.giveBack(clientAddress);
  DeviceInfo device = deviceOf(body);
  if (device.deviceId.empty()) device.deviceId = newId();
  const std::string sessionId = newId();
  database_->with([&](SqlConnection& sql) {
    clearStoredAttempts(sql, kSignInAttempts, identifier);
    sql.run(
        "INSERT INTO sessions (session_id, account_id, device_id, created_at) VALUES ($1, $2, $3, "
        "$4)",
        {sessionId, accountId, device.deviceId, isoNow(clock_)});
  });
  return sessionAnswer(accountId, sessionId, device.deviceId, true, newRefreshToken(random_), now);
}

Json Service::refresh(const Json& body) {
  const std::string token =
      requiredText(body, "refreshToken", "Session expirée. Connectez-vous à nouveau.");
  const std::string tokenHash = refreshTokenHash(token);
  // The next token is computed from the presented token and the signing key. A retried exchange
  // therefore arrives at the same next token and can look it up.
  const std::string next = nextRefreshToken(token, signingKey_);
  const int64_t now = clock_.nowMillis() / 1000;
  std::string sessionId, accountId, deviceId;
  int64_t issuedAt = now;
  database_->with([&](SqlConnection& sql) {
    WriteTransaction transaction(sql);
    int64_t used = 0, expires = 0;
    sql.run(
        "SELECT t.session_id, t.used, t.expires_at, s.account_id, s.device_id, s.revoked "
        "FROM refresh_tokens t JOIN sessions s ON s.session_id = t.session_id WHERE t.token_hash = "
        "$1",
        {tokenHash}, [&](const SqlRow& row) {
          // A revoked session's row is skipped, so sessionId stays empty and the refresh is
          // refused.
          if (row.integer(5)) return;
          sessionId = std::string(row.text(0));
          used = row.integer(1);
          expires = row.integer(2);
          accountId = std::string(row.text(3));
          deviceId = std::string(row.text(4));
        });
    // An unknown token and a revoked session both leave without writing anything.
    if (sessionId.empty()) return;
    if (used) {
      // Sent again soon after its exchange, while the token it was exchanged for is unused:
      // the answer was lost on the way, and the same one goes back, once. Any other reuse
      // means the token was stolen or replayed: the whole session ends.
      std::optional<int64_t> usedAt;
      int64_t replays = 0;
      sql.run("SELECT used_at, replays FROM refresh_token_uses WHERE token_hash = $1", {tokenHash},
              [&](const SqlRow& row) {
                usedAt = row.integer(0);
                replays = row.integer(1);
              });
      const bool nextUnused =
          sql.integerOf("SELECT 1 FROM refresh_tokens WHERE token_hash = $1 AND used = 0",
                        {refreshTokenHash(next)})
              .has_value();
      // A token used at 1000 that comes back by 1000 plus kRefreshRetrySeconds, unreplayed and
      // with its successor unused, is answered again. issuedAt is set to the first use, so
      // sessionAnswer rebuilds the same expiry and its insert of the next token changes nothing.
      if (usedAt && now - *usedAt <= kRefreshRetrySeconds && replays == 0 && nextUnused) {
        sql.run("UPDATE refresh_token_uses SET replays = 1 WHERE token_hash = $1", {tokenHash});
        transaction.commit();
        issuedAt = *usedAt;
        return;
      }
      sql.run("UPDATE sessions SET revoked = 1 WHERE session_id = $1", {sessionId});
      transaction.commit();
      sessionId.clear();
      return;
    }
    // An expired token is refused without ending the session, unlike a reuse.
    if (expires <= now) {
      sessionId.clear();
      return;
    }
    sql.run("UPDATE refresh_tokens SET used = 1 WHERE token_hash = $1", {tokenHash});
    // Only the exchanges still within their retry delay are needed: without its row, a used
    // token is a reuse.
    sql.run("DELETE FROM refresh_token_uses WHERE used_at < $1", {now - kRefreshRetrySeconds});
    sql.run("INSERT INTO refresh_token_uses (token_hash, used_at, replays) VALUES ($1, $2, 0)",
            {tokenHash, now});
    // Stored here, in the same transaction, so that a retry finds it unused.
    sql.run("INSERT INTO refresh_tokens (token_hash, session_id, expires_at) VALUES ($1, $2, $3)",
            {refreshTokenHash(next), sessionId, now + config_.refreshTokenSeconds});
    transaction.commit();
  });
  // Every refusal path above clears or never sets sessionId, so a single check here covers
  // unknown, revoked, reused and expired tokens.
  if (sessionId.empty()) throw refreshRefused();
  return sessionAnswer(accountId, sessionId, deviceId, false, next, issuedAt);
}

// A correctly signed, unexpired token is still refused once its session is revoked, because the
// session row is checked on each call.
AccessClaims Service::authenticate(const std::string& bearerToken) {
  auto claims = verifyAccessToken(bearerToken, signingKey_, clock_.nowMillis() / 1000);
  const bool live = claims && database_->with([&](SqlConnection& sql) {
    return sql.integerOf(
        "SELECT 1 FROM sessions WHERE session_id = $1 AND account_id = $2 AND revoked = 0",
        {claims->sessionId, claims->accountId});
  });
  if (!live) throw ApiError(401, "unauthorized", "Session expirée. Connectez-vous à nouveau.");
  return *claims;
}

// Revoking the session also stops its refresh tokens, because refresh skips rows whose session is
// revoked.
Json Service::logout(const AccessClaims& caller) {
  database_->with([&](SqlConnection& sql) {
    WriteTransaction transaction(sql);
    sql.run("UPDATE sessions SET revoked = 1 WHERE session_id = $1", {caller.sessionId});
    // The session's posts are deleted in the same transaction as the revocation, so the two
    // changes commit together.
    sql.run("DELETE FROM session_posts WHERE session_id = $1", {caller.sessionId});
    transaction.commit();
  });
  return Json::object();
}

Json Service::me(const AccessClaims& caller) {
  Json account;
  Json memberships = Json::array();
  database_->with([&](SqlConnection& sql) {
    sql.run(std::string(kAccountColumns) + "WHERE account_id = $1", {caller.accountId},
            [&](const SqlRow& row) { account = accountJson(row); });
    // Memberships come sorted by school name, each with the school's current scope version.
    sql.run(
        "SELECT m.school_id, m.role, s.scope_version FROM memberships m "
        "JOIN schools s ON s.school_id = m.school_id WHERE m.account_id = $1 ORDER BY s.name",
        {caller.accountId}, [&](const SqlRow& row) {
          memberships.push_back(Json{{"schoolId", std::string(row.text(0))},
                                     {"role", std::string(row.text(1))},
                                     {"scopeVersion", row.integer(2)}});
        });
  });
  // A token whose account row is gone is answered as an expired session rather than an empty
  // account.
  if (account.is_null())
    throw ApiError(401, "unauthorized", "Session expirée. Connectez-vous à nouveau.");
  return Json{{"account", account}, {"memberships", memberships}};
}

}  // namespace vantrel::service
