#pragma once
// Messages sent to an SMTP server through libcurl, one connection per message. TLS and
// certificate checks follow checkSmtpSettings; each send is bounded by the settings'
// time-outs, so a slow server delays its caller by at most that long.

#include <string>

#include "mail/mailer.h"
#include "mail/smtp_settings.h"
#include "support/clock.h"
#include "support/random.h"

namespace vantrel::service {

class SmtpMailer final : public Mailer {
 public:
  // Throws MailError for settings that checkSmtpSettings refuses. The clock and random source
  // must outlive the mailer.
  SmtpMailer(SmtpSettings settings, const Clock& clock, RandomSource& random);

  // Throws MailError naming what failed (connection, TLS, authentication, a refused sender
  // or recipient, a time-out); never the password or the message.
  void send(const MailMessage& message) override;

  // Makes `host:port` reach `address` without asking DNS, so that tests can point a
  // non-loopback name at a receiver on loopback. Not thread-safe; call before sending.
  void resolveForTest(const std::string& hostAndPort, const std::string& address);

 private:
  SmtpSettings settings_;
  SmtpTransport transport_;
  const Clock& clock_;
  RandomSource& random_;
  std::string resolveForTest_;  // "host:port:address"; empty: DNS as usual
};

}  // namespace vantrel::service
