/*
 * The account operations pass straight to the account session in the shared dependencies, then
 * update the shared school choices. Signing in, or taking up a kept session, also loads the school
 * list; a failed load is swallowed, so the account stays signed in. Signing out closes the open
 * school, ends the session and resets every shared field.
 */
#include "workstation/workstation_account.h"

namespace vantrel {

bool WorkstationAccount::loadRemoteWeb() {
  // Without a kept session, nothing is loaded and false is returned.
  if (!shared_.dependencies().session.restoreSession()) return false;
  try {
    refreshRemoteSchools();
  } catch (const std::exception&) {
    // No list and no cached one: the school screen offers to reload it.
  }
  return true;
}

void WorkstationAccount::loginWeb(const std::string& identifier, const std::string& password) {
  shared_.dependencies().session.login(identifier, password);
  try {
    refreshRemoteSchools();
  } catch (const std::exception&) {
    // Signed in all the same; the school screen offers to reload the list.
  }
}

void WorkstationAccount::registerWeb(const RegistrationForm& form) {
  shared_.dependencies().session.registerAccount(form);
  // A new account starts with an empty school list instead of the previous choices.
  shared_.withFields([](WorkstationFields& fields) { fields.schoolChoices = Json::array(); });
}

void WorkstationAccount::requestWebPasswordReset(const std::string& email) {
  shared_.dependencies().session.requestPasswordReset(email);
}

void WorkstationAccount::resetWebPassword(const std::string& email, const std::string& code,
                                          const std::string& password) {
  shared_.dependencies().session.resetPassword(email, code, password);
}

void WorkstationAccount::logoutWeb() {
  shared_.dependencies().workspace.closeSchool();
  shared_.dependencies().session.logout();
  // Resetting to default fields also forgets the locked post, so nothing is preselected
  // afterwards.
  shared_.withFields([](WorkstationFields& fields) { fields = WorkstationFields{}; });
}

Json WorkstationAccount::refreshRemoteSchools() {
  // If listSchools raises, the exception propagates and the stored choices stay as they were.
  Json choices = shared_.dependencies().session.listSchools();
  shared_.withFields([&](WorkstationFields& fields) { fields.schoolChoices = choices; });
  return choices;
}

}  // namespace vantrel
