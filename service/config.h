#pragma once
// What a running service is told: where it listens, where it keeps its data, and the
// settings an administrator may change.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "mail/smtp_settings.h"

namespace vantrel::service {

struct Config {
  std::string listen = "127.0.0.1";
  int port = 8787;  // 0: any free port
  std::filesystem::path dataDir = ".";
  std::string database;  // a SQLite file path; empty: vantrel-server.sqlite in dataDir
  std::string publicUrl;
  // PBKDF2 iterations for new password hashes; the count is stored with each hash.
  int passwordIterations = 600000;
  int64_t accessTokenSeconds = 15 * 60;
  int64_t refreshTokenSeconds = 30 * 24 * 3600;
  // The largest request body, a push's (a batch of records); every other route takes a few
  // kilobytes.
  size_t maxBodyBytes = 8u << 20;
  // The HMAC key of access tokens; empty: read from (or created in) jwt-signing.key in dataDir.
  std::string signingKeyFile;
  // Where password-reset codes are sent; with no URL they are written into outbox/ of
  // dataDir, as they are when the SMTP server fails.
  SmtpSettings smtp;
  // Receives the lines meant for the administrator (never a secret); null: standard error.
  std::function<void(const std::string&)> log;
};

}  // namespace vantrel::service
