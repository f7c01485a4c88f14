#pragma once
// The e-mail that carries a password-reset code to the account's address.

#include <string>

#include "mail/mailer.h"

namespace vantrel::service {

// The French message giving `code`, valid `minutes` minutes, to `address`.
MailMessage passwordResetMessage(const std::string& address, const std::string& code, int minutes);

}  // namespace vantrel::service
