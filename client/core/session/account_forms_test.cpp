/*
 * Tests the messages of the form checks, which message wins when several fields are wrong, and how
 * the account form's names are split. Each case copies a valid form and applies a lambda that
 * breaks one or two fields, then compares the message text. messageOf turns "no error" into an
 * empty string, so an expected "" means the form may be sent. Cases that break two fields check
 * which message wins.
 */
#include "session/account_forms.h"

#include <gtest/gtest.h>

#include <functional>

namespace vantrel {
namespace account_forms_test {

// The expected messages are repeated word for word, so any change of wording in the code fails
// these tests.
constexpr const char* kCredentials = "Renseignez votre email et votre mot de passe.";
constexpr const char* kNames = "Renseignez votre prénom et votre nom.";
constexpr const char* kDiffer = "Les deux mots de passe ne correspondent pas.";
constexpr const char* kResetEmail = "Renseignez une adresse email valide.";
constexpr const char* kResetCode = "Renseignez le code reçu par email.";
constexpr const char* kConfirmation = "La confirmation du nouveau mot de passe ne correspond pas.";

// Valid for both sign-in and registration; each case works on a copy.
const LoginFormFields kFilled{"Aïcha", "HOUNKPÈ", "direction@ecole.bj", "motdepasse", "motdepasse"};
const PasswordResetFields kReset{"direction@ecole.bj", "482913", "nouveau-mdp", "nouveau-mdp"};

// Turns no error into "", so a case can expect "" for a form that may be sent.
std::string messageOf(const std::optional<std::string>& error) {
  return error.value_or("");
}

TEST(AccountForms, SignInAndRegistrationChecksInOrder) {
  struct Case {
    const char* label;
    std::function<void(LoginFormFields&)> change;
    std::string signIn;
    std::string registration;
  };
  // The address cases show what must be refused: no at sign, no dot after it, nothing between
  // them, or a blank inside. Blanks around the address are accepted.
  const std::vector<Case> cases = {
      {"everything filled", [](auto&) {}, "", ""},
      {"blank e-mail", [](auto& f) { f.email = ""; }, kCredentials, kCredentials},
      {"no at sign", [](auto& f) { f.email = "direction.ecole.bj"; }, kCredentials, kCredentials},
      {"no dot after the at sign", [](auto& f) { f.email = "direction@ecole"; }, kCredentials,
       kCredentials},
      {"nothing between at sign and dot", [](auto& f) { f.email = "direction@.bj"; }, kCredentials,
       kCredentials},
      {"blank inside", [](auto& f) { f.email = "dir ection@ecole.bj"; }, kCredentials,
       kCredentials},
      {"surrounding blanks", [](auto& f) { f.email = "  direction@ecole.bj "; }, "", ""},
      // One minimum for every password set, 8, with the service's words; sign-in lets the
      // service judge a password of any length.
      {"no password", [](auto& f) { f.password = f.confirmation = ""; }, kCredentials,
       kCredentials},
      {"password of 3", [](auto& f) { f.password = f.confirmation = "abc"; }, "",
       kPasswordTooShort},
      {"password of 7", [](auto& f) { f.password = f.confirmation = "abcdefg"; }, "",
       kPasswordTooShort},
      {"8 accented characters", [](auto& f) { f.password = f.confirmation = "éèàùçôîï"; }, "", ""},
      {"short before differing",
       [](auto& f) {
         // Both too short and different: registration reports the length first, and sign-in
         // accepts both.
         f.password = "abc";
         f.confirmation = "abd";
       },
       "", kPasswordTooShort},
      {"names come first",
       [](auto& f) {
         // A blank first name and a bad address: sign-in sees only the address, while registration
         // reports the names first.
         f.firstName = " ";
         f.email = "x";
       },
       kCredentials, kNames},
      {"no last name", [](auto& f) { f.lastName = ""; }, "", kNames},
      {"bad e-mail before differing passwords",
       [](auto& f) {
         // The address check lives in signInError, which registration runs before comparing the
         // passwords.
         f.email = "x@y";
         f.confirmation = "autre";
       },
       kCredentials, kCredentials},
      {"differing passwords", [](auto& f) { f.confirmation = "motdepasse2"; }, "", kDiffer},
  };
  for (const Case& test : cases) {
    LoginFormFields form = kFilled;
    test.change(form);
    EXPECT_EQ(messageOf(signInError(form)), test.signIn) << test.label;
    EXPECT_EQ(messageOf(registrationError(form)), test.registration) << test.label;
  }
}

TEST(AccountForms, PasswordResetChecksInOrder) {
  // Asking for a code needs only a valid address; one with no domain fails.
  EXPECT_EQ(messageOf(resetRequestError("direction@ecole.bj")), "");
  EXPECT_EQ(messageOf(resetRequestError("direction@")), kResetEmail);
  struct Case {
    const char* label;
    std::function<void(PasswordResetFields&)> change;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"everything filled", [](auto&) {}, ""},
      {"bad e-mail before a missing code",
       [](auto& f) {
         // The address is checked before the code.
         f.email = "";
         f.code = "";
       },
       kResetEmail},
      {"blank code", [](auto& f) { f.code = "  "; }, kResetCode},
      {"missing code before a short password",
       [](auto& f) {
         // The code is checked before the new password's length.
         f.code = "";
         f.newPassword = "abc";
       },
       kResetCode},
      {"7 characters", [](auto& f) { f.newPassword = f.confirmation = "abcdefg"; },
       kPasswordTooShort},
      {"short before differing",
       [](auto& f) {
         f.newPassword = "abc";
         f.confirmation = "abd";
       },
       kPasswordTooShort},
      {"differing confirmation", [](auto& f) { f.confirmation = "nouveau-mdq"; }, kConfirmation},
  };
  for (const Case& test : cases) {
    PasswordResetFields form = kReset;
    test.change(form);
    EXPECT_EQ(messageOf(passwordResetError(form)), test.expected) << test.label;
  }
}

TEST(AccountForms, AccountSettingsChecksAndNames) {
  constexpr const char* kRequired = "Le prénom, le nom et l’email sont obligatoires.";
  // Valid with an empty new password and confirmation, which keeps the current password.
  const AccountFormFields valid{"Koffi", "ADJOVI", "k@a.bj", "secret1", "", ""};
  struct Case {
    std::function<void(AccountFormFields&)> change;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {[](auto& f) { f.firstName = " "; }, kRequired},
      {[](auto& f) {
         // The required fields are checked before the current password.
         f.email = "";
         f.currentPassword = "";
       },
       kRequired},
      {[](auto& f) {
         // The current password is checked before the new password's length.
         f.currentPassword = "";
         f.newPassword = "12";
       },
       "Renseignez votre mot de passe actuel pour confirmer."},
      {[](auto& f) {
         // Seven digits: too short, which is reported before the mismatched confirmation.
         f.newPassword = "1234567";
         f.confirmation = "x";
       },
       kPasswordTooShort},
      {[](auto& f) {
         f.newPassword = "12345678";
         f.confirmation = "12345679";
       },
       kConfirmation},
      {[](auto& f) { f.newPassword = f.confirmation = "12345678"; }, ""},
      {[](auto&) {}, ""},
  };
  // The cases have no labels, so a failure prints its one-based position.
  for (size_t index = 0; index < cases.size(); ++index) {
    AccountFormFields form = valid;
    cases[index].change(form);
    EXPECT_EQ(messageOf(accountFormError(form)), cases[index].expected) << "case " << index + 1;
  }

  // Stored names win, and the display name is then ignored.
  const AccountNames stored = accountNames("Awa", "DOSSOU", "x");
  EXPECT_EQ(stored.firstName, "Awa");
  EXPECT_EQ(stored.lastName, "DOSSOU");
  // With both stored names empty, the first word becomes the last name and the remaining words,
  // joined by single spaces, become the first name.
  const AccountNames read = accountNames("", "", " ADJOVI  Koffi Marc ");
  EXPECT_EQ(read.firstName, "Koffi Marc");
  EXPECT_EQ(read.lastName, "ADJOVI");
}

}  // namespace account_forms_test
}  // namespace vantrel
