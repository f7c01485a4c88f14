#include "mail/fallback_mailer.h"

namespace vantrel::service {

FallbackMailer::FallbackMailer(std::unique_ptr<Mailer> first, std::unique_ptr<Mailer> second,
                               std::function<void(const MailError&)> onFirstFailed)
    : first_(std::move(first)),
      second_(std::move(second)),
      onFirstFailed_(std::move(onFirstFailed)) {}

void FallbackMailer::send(const MailMessage& message) {
  try {
    first_->send(message);
    return;
  } catch (const MailError& error) {
    onFirstFailed_(error);
  }
  second_->send(message);
}

}  // namespace vantrel::service
