#pragma once
// Founding a school from the onboarding form, from the checks to the school open on its
// first post screen. The school area does it through the workstation's parts; the workstation
// knows nothing of onboarding.

#include <string>

#include "school/school_creation.h"
#include "session/account_session.h"
#include "store/local_values.h"
#include "support/clock.h"
#include "support/random.h"
#include "sync/workspace_store.h"
#include "workstation/workstation_account.h"
#include "workstation/workstation_schools.h"
#include "workstation/workstation_shared.h"

namespace vantrel {

struct SchoolFoundingDependencies {
  AccountSession& session;
  WorkstationShared& workstation;
  WorkstationAccount& account;
  WorkstationSchools& schools;
  WorkspaceStore& workspace;
  // Where the onboarding draft is kept, and the school created at the service while its
  // founding batch is not yet written (see foundSchoolFromOnboarding).
  ValueStore& persistentValues;
  const Clock& clock;
  RandomSource& random;
};

// "vantrel:founding-school:<accountId>": {"schoolId", "name", "city", "country"} of the school
// the account created at the service and whose founding batch is not written yet.
std::string unfinishedFoundingKey(const std::string& accountId);

// Checks the form (foundingFormError, school/founding_checks.h) and that a device bound to its
// school is in the Direction's hands — both before the service is asked for anything, so that
// a refusal leaves no school — then creates the school on the service, opens it, writes its
// founding batch, opens it from the account's list and clears the onboarding draft. Answers
// the new school's id; the post screen comes next. Raises UserError with the first failed
// rule, or what the service or the local store raised.
//
// The school exists at the service before its batch is written on this device. Its id is
// kept under unfinishedFoundingKey until the batch is written, so that a founding tried again
// after a failure (the local store refused the batch, the service did not answer the
// opening) reuses that school instead of creating a second one — as long as the name, city
// and country sent to the service are the same; a form changed there founds a new school.
std::string foundSchoolFromOnboarding(const SchoolFoundingDependencies& dependencies,
                                      const OnboardingInput& input);

}  // namespace vantrel
