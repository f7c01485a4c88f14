/*
 * Checks the account forms with chains of early returns, so each function answers the message of
 * the first failing check in a fixed order, and nullopt only when all pass. Registration runs the
 * sign-in check after the names, and the reset runs the request check first, so those messages
 * take precedence. accountNames separately splits a display name when no names are stored.
 */
#include "session/account_forms.h"

#include <sstream>

#include "support/text.h"

namespace vantrel {
namespace {

// A field of blanks only counts as missing.
bool blank(const std::string& text) {
  return trimmed(text).empty();
}

// The tests' eight accented letters meet the minimum.
bool tooShort(const std::string& password) {
  return characterCount(password) < kPasswordMinimumLength;
}

}  // namespace

std::optional<std::string> signInError(const LoginFormFields& form) {
  if (!looksLikeEmail(form.email) || form.password.empty()) {
    return "Renseignez votre email et votre mot de passe.";
  }
  return std::nullopt;
}

std::optional<std::string> registrationError(const LoginFormFields& form) {
  if (blank(form.firstName) || blank(form.lastName)) return "Renseignez votre prénom et votre nom.";
  // The names are checked before this, so a blank name is reported ahead of a bad address.
  if (auto error = signInError(form)) return error;
  if (tooShort(form.password)) return kPasswordTooShort;
  if (form.password != form.confirmation) return "Les deux mots de passe ne correspondent pas.";
  return std::nullopt;
}

std::optional<std::string> resetRequestError(const std::string& email) {
  if (!looksLikeEmail(email)) return "Renseignez une adresse email valide.";
  return std::nullopt;
}

std::optional<std::string> passwordResetError(const PasswordResetFields& form) {
  if (auto error = resetRequestError(form.email)) return error;
  if (blank(form.code)) return "Renseignez le code reçu par email.";
  if (tooShort(form.newPassword)) return kPasswordTooShort;
  if (form.newPassword != form.confirmation) {
    return "La confirmation du nouveau mot de passe ne correspond pas.";
  }
  return std::nullopt;
}

std::optional<std::string> accountFormError(const AccountFormFields& form) {
  if (blank(form.firstName) || blank(form.lastName) || blank(form.email)) {
    return "Le prénom, le nom et l’email sont obligatoires.";
  }
  if (form.currentPassword.empty()) return "Renseignez votre mot de passe actuel pour confirmer.";
  // An empty new password skips the length check, but the comparison below still runs, so the
  // confirmation must then be empty too.
  if (!form.newPassword.empty() && tooShort(form.newPassword)) return kPasswordTooShort;
  if (form.newPassword != form.confirmation) {
    return "La confirmation du nouveau mot de passe ne correspond pas.";
  }
  return std::nullopt;
}

AccountNames accountNames(const std::string& firstName, const std::string& lastName,
                          const std::string& displayName) {
  // If either stored name is present, both are returned as stored, even when the other is empty.
  if (!firstName.empty() || !lastName.empty()) return {firstName, lastName};
  std::istringstream words(displayName);
  AccountNames names;
  // operator>> skips blanks, so leading, doubled and trailing spaces vanish: " ADJOVI  Koffi Marc
  // " gives last name ADJOVI and first name "Koffi Marc".
  words >> names.lastName;
  for (std::string word; words >> word;) {
    names.firstName += (names.firstName.empty() ? "" : " ") + word;
  }
  return names;
}

}  // namespace vantrel
