#pragma once
// One e-mail handed on: to an SMTP server, or into a folder for the administrator to send.
// The service composes the message; a Mailer only knows how to deliver it.

#include <stdexcept>
#include <string>

namespace vantrel::service {

struct MailMessage {
  std::string to;       // one plain address, "name@domain"
  std::string subject;  // UTF-8
  std::string body;     // UTF-8 plain text; lines end in "\n" or "\r\n"
};

// Why a message could not be handed on, in French for the administrator's log. Never carries
// the message's body or a password.
class MailError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Mailer {
 public:
  virtual ~Mailer() = default;
  // Hands the message on, or throws MailError. Returns once the receiving side has accepted
  // it. Safe to call from several threads at once.
  virtual void send(const MailMessage& message) = 0;
};

}  // namespace vantrel::service
