#pragma once
// The account's methods on the wire: session.* and account.* (the table in host/README.md).

#include <string>

#include "account_facade.h"
#include "rpc/rpc_binder.h"

namespace vantrel {

// session.login: {identifier, password}.
struct SignInParams {
  LoginFormFields form;
};
void fromJson(const Json& json, SignInParams& params);

// session.register: {firstName, lastName, email, password, confirmation}.
struct RegistrationParams {
  LoginFormFields form;
};
void fromJson(const Json& json, RegistrationParams& params);

// session.requestPasswordReset: {email}.
struct ResetRequestParams {
  std::string email;
};
void fromJson(const Json& json, ResetRequestParams& params);

// session.resetPassword: {email, code, password, confirmation}.
void fromJson(const Json& json, PasswordResetFields& form);

// account.update: {firstName, lastName, email, currentPassword, newPassword (""),
// confirmation ("")}.
void fromJson(const Json& json, AccountFormFields& form);

// {firstName, lastName, email, displayName}.
Json toJson(const AccountView& account);

}  // namespace vantrel
