/*
 * Turns the school list's requests into calls on the workstation's account and school services.
 * open and recover first resolve the id to the entry held in the account's list and pass that
 * entry on, so a school absent from the list is refused before anything is opened.
 */
#include "schools_facade.h"

#include "support/user_error.h"
#include "workstation/school_recovery.h"
#include "workstation/workstation_account.h"
#include "workstation/workstation_schools.h"
#include "workstation/workstation_shared.h"

namespace vantrel {
namespace {

// The list item of the school listed under `schoolId`: the list is reloaded once when it is
// not there.
Json listedChoice(const SchoolsFacadeParts& parts, const std::string& schoolId) {
  // Attempt 0 searches the current list and attempt 1 reloads it first. A listed id never causes a
  // reload; an id still missing after one reload raises school_not_found.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt == 1) parts.account.refreshRemoteSchools();
    for (const SchoolEntry& entry : parts.workstation.state().schools) {
      if (entry.id == schoolId) return entry.choice;
    }
  }
  throw UserError("École introuvable.", "school_not_found");
}

}  // namespace

void SchoolsFacade::refresh() {
  parts_.account.refreshRemoteSchools();
}

std::string SchoolsFacade::create(const std::string& name, const std::string& city,
                                  const std::string& country) {
  return parts_.schools.createSchool(name, city, country);
}

void SchoolsFacade::open(const std::string& schoolId) {
  parts_.schools.openRemoteSchool(listedChoice(parts_, schoolId));
}

DamagedCopy SchoolsFacade::recover(const std::string& schoolId) {
  const Json choice = listedChoice(parts_, schoolId);
  return recoverSchoolFromService(
      {parts_.session, parts_.workspace, parts_.offline, parts_.schools}, choice);
}

}  // namespace vantrel
