#pragma once
// The checks of the account forms — sign-in, registration, password reset and the account
// settings — made before anything is sent to the service. Each answers the first failed
// check's message, or nothing when the form may be sent. Lengths count characters.

#include <cstddef>
#include <optional>
#include <string>

namespace vantrel {

// The shortest password any form sets (registration, reset, change), and the message of a
// shorter one: the service's own rule and words, checked here before anything is sent.
inline constexpr size_t kPasswordMinimumLength = 8;
inline constexpr const char* kPasswordTooShort =
    "Le mot de passe doit contenir au moins 8 caractères.";

struct LoginFormFields {
  std::string firstName;
  std::string lastName;
  std::string email;
  std::string password;
  std::string confirmation;  // registration only
};

struct PasswordResetFields {
  std::string email;
  std::string code;
  std::string newPassword;
  std::string confirmation;
};

struct AccountFormFields {
  std::string firstName;
  std::string lastName;
  std::string email;
  std::string currentPassword;
  std::string newPassword;  // empty: the password stays
  std::string confirmation;
};

// Sign-in needs an address and a password, whatever its length: the service judges it.
std::optional<std::string> signInError(const LoginFormFields& form);
// The names, the sign-in checks, kPasswordTooShort, then the confirmation.
std::optional<std::string> registrationError(const LoginFormFields& form);
// Asking for the code needs only the address; the reset itself needs all four fields.
std::optional<std::string> resetRequestError(const std::string& email);
std::optional<std::string> passwordResetError(const PasswordResetFields& form);
// A new password, when one is given, is held to kPasswordMinimumLength too.
std::optional<std::string> accountFormError(const AccountFormFields& form);

struct AccountNames {
  std::string firstName;
  std::string lastName;
};

// The account's names as the settings form shows them: the stored first and last names, else
// read from the display name ("NOM Prénoms": the first word is the last name).
AccountNames accountNames(const std::string& firstName, const std::string& lastName,
                          const std::string& displayName);

}  // namespace vantrel
