#pragma once
// The account on this device: signing in, up and out, resetting a password by code, and the
// account's school list (workstation/workstation_shared.h for the other parts).

#include <string>

#include "session/account_session.h"
#include "support/json.h"
#include "workstation/workstation_shared.h"

namespace vantrel {

class WorkstationAccount {
 public:
  explicit WorkstationAccount(WorkstationShared& shared) : shared_(shared) {}

  // At start: takes up the kept session and, when signed in, loads the school list (a list
  // that cannot be had leaves the choices empty). Returns whether the account is signed in.
  bool loadRemoteWeb();
  void loginWeb(const std::string& identifier, const std::string& password);
  void registerWeb(const RegistrationForm& form);
  void requestWebPasswordReset(const std::string& email);
  void resetWebPassword(const std::string& email, const std::string& code,
                        const std::string& password);
  // Forgets the session, the open school and the active post; the local copies stay.
  void logoutWeb();
  // Reloads the school choices (the cached list when the service cannot be reached).
  Json refreshRemoteSchools();

 private:
  WorkstationShared& shared_;
};

}  // namespace vantrel
