#pragma once
// How the service reaches an SMTP server, and the check that keeps that safe: TLS with a
// verified certificate everywhere, except towards a relay on this machine.

#include <string>

namespace vantrel::service {

struct SmtpSettings {
  // smtp://host:port (STARTTLS) or smtps://host:port (TLS from the first byte); empty: no
  // SMTP. Credentials never go here: a URL ends up in process listings and logs.
  std::string url;
  std::string from;  // the sender address, required with a URL
  std::string user;  // empty: no authentication
  // Read from the environment or a file, never from the command line. Never logged.
  std::string password;
  long connectTimeoutSeconds = 10;
  long timeoutSeconds = 30;  // the whole exchange, connection included
};

// How a message travels to the server of a checked URL.
enum class SmtpTransport {
  kImplicitTls,   // smtps://
  kStartTls,      // smtp:// to another machine: STARTTLS or nothing is sent
  kPlainLoopback  // smtp:// to 127.0.0.1, [::1] or localhost: a local relay, in clear
};

// The transport the settings call for. Throws MailError (in French, naming what to fix)
// for a URL that is not smtp:// or smtps:// with a host, carries credentials, a query or a
// fragment, for a missing or unusable sender address, for a user without a password or a
// password without a user, and for time-outs that are not positive.
SmtpTransport checkSmtpSettings(const SmtpSettings& settings);

// Whether `host`, as an URL spells it, is this machine's loopback interface.
bool isLoopbackHost(const std::string& host);

}  // namespace vantrel::service
