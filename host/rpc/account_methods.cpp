// session.restore, session.login, session.register, session.requestPasswordReset,
// session.resetPassword, session.logout, account.get, account.update.

#include "rpc/account_protocol.h"
#include "rpc/area_methods.h"
#include "rpc/shell_protocol.h"

namespace vantrel {

// The wire's identifier field is read into the form's email; sign-in and registration both decode
// into LoginFormFields, and each fills only the fields its method sends.
void fromJson(const Json& json, SignInParams& params) {
  params.form.email = textParam(json, "identifier");
  params.form.password = textParam(json, "password");
}

void fromJson(const Json& json, RegistrationParams& params) {
  params.form.firstName = textParam(json, "firstName");
  params.form.lastName = textParam(json, "lastName");
  params.form.email = textParam(json, "email");
  params.form.password = textParam(json, "password");
  params.form.confirmation = textParam(json, "confirmation");
}

void fromJson(const Json& json, ResetRequestParams& params) {
  params.email = textParam(json, "email");
}

void fromJson(const Json& json, PasswordResetFields& form) {
  form.email = textParam(json, "email");
  form.code = textParam(json, "code");
  form.newPassword = textParam(json, "password");
  form.confirmation = textParam(json, "confirmation");
}

void fromJson(const Json& json, AccountFormFields& form) {
  form.firstName = textParam(json, "firstName");
  form.lastName = textParam(json, "lastName");
  form.email = textParam(json, "email");
  form.currentPassword = textParam(json, "currentPassword");
  // Only the two password-change fields fall back to empty text when absent, so an update that
  // keeps the password may leave them out; the other four fields are read with no default.
  form.newPassword = textParam(json, "newPassword", "");
  form.confirmation = textParam(json, "confirmation", "");
}

Json toJson(const AccountView& account) {
  return Json{{"firstName", account.firstName},
              {"lastName", account.lastName},
              {"email", account.email},
              {"displayName", account.displayName}};
}

// Each handler captures the facades by reference, so the Application must outlive every call the
// binder makes to these handlers.
void addAccountMethods(RpcBinder& binder, Application& app) {
  AccountFacade& account = app.account();
  ShellFacade& shell = app.shell();
  // The session methods run the account change first and only then read the shell's app state, so
  // the answer already reflects the restored, signed-in or signed-out session; reading the state
  // before the call would send the previous one.
  binder.add("session.restore", [&account, &shell] {
    account.restore();
    return toJson(shell.appState());
  });
  binder.add<SignInParams>("session.login", [&account, &shell](const SignInParams& params) {
    account.signIn(params.form);
    return toJson(shell.appState());
  });
  binder.add<RegistrationParams>("session.register",
                                 [&account, &shell](const RegistrationParams& params) {
                                   account.signUp(params.form);
                                   return toJson(shell.appState());
                                 });
  // Both password-reset steps answer an empty object and, unlike the session methods above, send
  // back no app state.
  binder.add<ResetRequestParams>("session.requestPasswordReset",
                                 [&account](const ResetRequestParams& params) {
                                   account.requestPasswordReset(params.email);
                                   return Json::object();
                                 });
  binder.add<PasswordResetFields>("session.resetPassword",
                                  [&account](const PasswordResetFields& form) {
                                    account.resetPassword(form);
                                    return Json::object();
                                  });
  binder.add("session.logout", [&account, &shell] {
    account.signOut();
    return toJson(shell.appState());
  });
  binder.add("account.get", [&account] { return toJson(account.account()); });
  // The update answers the view that updateAccount returns, encoded by the same toJson as
  // account.get.
  binder.add<AccountFormFields>("account.update", [&account](const AccountFormFields& form) {
    return toJson(account.updateAccount(form));
  });
}

}  // namespace vantrel
