/*
 * Turns the account screens' forms into calls on the workstation account and the account session.
 * Each form is first run through its validator and refused by refuseWith before anything reaches
 * the service. Sign-in, registration, password reset and sign-out go through WorkstationAccount.
 * Reading and updating the account go through AccountSession, whose JSON answer accountView cuts
 * down to an AccountView.
 */
#include "account_facade.h"

#include <optional>

#include "session/account_session.h"
#include "session/session_record.h"
#include "support/text.h"
#include "support/user_error.h"
#include "workstation/workstation_account.h"

namespace vantrel {
namespace {

// A form check that failed is the refusal, before anything is sent.
void refuseWith(const std::optional<std::string>& error) {
  // An empty optional means the form passed. The code "invalid_form" lets callers tell a form
  // refusal from an error of the service.
  if (error) throw UserError(*error, "invalid_form");
}

// The service's account, without what the screens have no use for.
AccountView accountView(const Json& account) {
  // The display name is read once because it feeds both the name fallback and the view.
  const std::string displayName = textOrEmpty(account, "displayName");
  // accountNames receives the stored first and last names together with the display name, and the
  // view keeps what it returns rather than the raw fields.
  const AccountNames names = accountNames(textOrEmpty(account, "firstName"),
                                          textOrEmpty(account, "lastName"), displayName);
  return AccountView{.firstName = names.firstName,
                     .lastName = names.lastName,
                     .email = textOrEmpty(account, "email"),
                     .displayName = displayName};
}

}  // namespace

bool AccountFacade::restore() {
  return account_.loadRemoteWeb();
}

void AccountFacade::signIn(const LoginFormFields& form) {
  refuseWith(signInError(form));
  account_.loginWeb(form.email, form.password);
}

void AccountFacade::signUp(const LoginFormFields& form) {
  refuseWith(registrationError(form));
  account_.registerWeb({form.firstName, form.lastName, form.email, form.password});
}

void AccountFacade::requestPasswordReset(const std::string& email) {
  refuseWith(resetRequestError(email));
  account_.requestWebPasswordReset(email);
}

void AccountFacade::resetPassword(const PasswordResetFields& form) {
  refuseWith(passwordResetError(form));
  account_.resetWebPassword(form.email, form.code, form.newPassword);
}

void AccountFacade::signOut() {
  account_.logoutWeb();
}

AccountView AccountFacade::account() {
  return accountView(session_.getAccount());
}

AccountView AccountFacade::updateAccount(const AccountFormFields& form) {
  refuseWith(accountFormError(form));
  // Only the email is trimmed; the names and both passwords go to the session as typed.
  const AccountChange change{form.firstName, form.lastName, trimmed(form.email),
                             form.currentPassword, form.newPassword};
  // The view is built from what the session returns, so it shows the service's answer rather than
  // the form.
  return accountView(session_.updateAccount(change));
}

}  // namespace vantrel
