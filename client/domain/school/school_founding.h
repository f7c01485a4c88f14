#pragma once
// Founding a school from the onboarding form, from the checks to the school open on its
// first post screen. The school area does it through the workstation's public operations;
// the workstation knows nothing of onboarding.

#include <string>

#include "school/school_creation.h"
#include "store/local_values.h"
#include "support/clock.h"
#include "support/random.h"
#include "sync/workspace_store.h"
#include "workstation/workstation.h"

namespace vantrel {

struct SchoolFoundingDependencies {
  Workstation& workstation;
  WorkspaceStore& workspace;
  ValueStore& persistentValues;  // where the onboarding draft is kept
  const Clock& clock;
  RandomSource& random;
};

// Checks the form (foundingInputError), the Direction's access code (directionCodeError),
// that a device bound to its school is in the Direction's hands and that a chosen type names
// a preset — all before the service is asked for anything, so that a refusal leaves no school
// — then creates the school on the service, writes its founding batch, opens it from the
// account's list and clears the onboarding draft. Answers the new school's id; the post
// screen comes next. Raises UserError with the first failed rule.
std::string foundSchoolFromOnboarding(const SchoolFoundingDependencies& dependencies,
                                      const OnboardingInput& input);

}  // namespace vantrel
