#pragma once
// The account on this device, for the sign-in, registration, password and account screens.
// Each form is checked here first (session/account_forms.h): the first refusal is raised as
// UserError(message, "invalid_form") and nothing is sent to the service.

#include <string>

#include "session/account_forms.h"

namespace vantrel {

class AccountSession;
class WorkstationAccount;

// The account as the settings form shows it.
struct AccountView {
  std::string firstName;  // the stored names, else read from the display name
  std::string lastName;
  std::string email;
  std::string displayName;
};

class AccountFacade {
 public:
  AccountFacade(AccountSession& session, WorkstationAccount& account)
      : session_(session), account_(account) {}

  // Takes up the session kept on this device and, when signed in, loads the school list.
  // Returns whether the account is signed in.
  bool restore();
  // `email` and `password` of the form.
  void signIn(const LoginFormFields& form);
  void signUp(const LoginFormFields& form);
  void requestPasswordReset(const std::string& email);
  void resetPassword(const PasswordResetFields& form);
  // Forgets the session, the open school and the active post; the local copies stay.
  void signOut();

  // Raises the service's error when it cannot be read.
  AccountView account();
  // Returns the account as the service now has it.
  AccountView updateAccount(const AccountFormFields& form);

 private:
  AccountSession& session_;
  WorkstationAccount& account_;
};

}  // namespace vantrel
