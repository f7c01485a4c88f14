/*
 * Builds the French password-reset mail for one address; the body puts the code right after "est :
 * ", where the test reads it back, and states its validity in minutes.
 */
#include "mail/password_reset_message.h"

namespace vantrel::service {

MailMessage passwordResetMessage(const std::string& address, const std::string& code, int minutes) {
  return MailMessage{address, "Code de réinitialisation Vantrel",
                     "Bonjour,\n\nVotre code de réinitialisation du mot de passe Vantrel est : " +
                         code + "\nIl reste valable " + std::to_string(minutes) +
                         " minutes.\n\nSi vous n’avez rien demandé, ignorez ce message.\n"};
}

}  // namespace vantrel::service
