#pragma once
// Messages written as .eml files into a folder, for an administrator to send by hand. The
// files hold secrets (reset codes): they are readable by the service's user alone.

#include <filesystem>
#include <string>

#include "mail/mailer.h"
#include "support/clock.h"
#include "support/random.h"

namespace vantrel::service {

class OutboxFolderMailer final : public Mailer {
 public:
  // `folder` is made on first need. `from` goes into the From header; empty: none. The clock
  // and random source must outlive the mailer.
  OutboxFolderMailer(std::filesystem::path folder, std::string from, const Clock& clock,
                     RandomSource& random);

  // Writes "<milliseconds>-<uuid>.eml" with mode 0600. Throws MailError when the file cannot
  // be written completely.
  void send(const MailMessage& message) override;

 private:
  std::filesystem::path folder_;
  std::string from_;
  const Clock& clock_;
  RandomSource& random_;
};

}  // namespace vantrel::service
