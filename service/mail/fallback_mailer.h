#pragma once
// A mailer that keeps a message when its first way fails: the failure is reported and the
// message goes the second way (for reset codes: SMTP first, the outbox folder next).

#include <functional>
#include <memory>

#include "mail/mailer.h"

namespace vantrel::service {

class FallbackMailer final : public Mailer {
 public:
  // `onFirstFailed` is told each MailError of `first`, before the message goes to `second`.
  FallbackMailer(std::unique_ptr<Mailer> first, std::unique_ptr<Mailer> second,
                 std::function<void(const MailError&)> onFirstFailed);

  // Sends through `first`; when that throws MailError, reports it and sends through
  // `second`, whose MailError reaches the caller.
  void send(const MailMessage& message) override;

 private:
  std::unique_ptr<Mailer> first_;
  std::unique_ptr<Mailer> second_;
  std::function<void(const MailError&)> onFirstFailed_;
};

}  // namespace vantrel::service
