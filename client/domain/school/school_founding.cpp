#include "school/school_founding.h"

#include <algorithm>

#include "access/roles.h"
#include "school/onboarding_draft.h"
#include "school/school_types.h"
#include "support/calendar_date.h"
#include "support/text.h"
#include "support/user_error.h"

namespace vantrel {

std::string foundSchoolFromOnboarding(const SchoolFoundingDependencies& dependencies,
                                      const OnboardingInput& input) {
  Workstation& workstation = dependencies.workstation;
  if (auto error = foundingInputError(input)) throw UserError(*error, "invalid_form");
  // The onboarding never founds a school whose Direction post opens without a code.
  if (auto error = directionCodeError(input.directionPin, input.directionPinConfirmation)) {
    throw UserError(*error, "invalid_form");
  }
  const WorkstationState before = workstation.state();
  if (!before.deviceAssignmentSchoolId.empty() && before.postRole != kDirectionRoleKey) {
    throw UserError(
        "Cet appareil est verrouillé sur son école. Libérez d’abord son affectation depuis la "
        "Direction.",
        "device_locked");
  }
  if (presetKeysForSchoolTypes(input.schoolTypes).empty()) {
    throw UserError("Aucun profil pédagogique ne correspond à cet établissement.", "no_profile");
  }
  const std::string schoolId = workstation.createSchool(
      trimmed(input.schoolName), trimmed(input.city), trimmed(input.country));
  dependencies.workspace.mutate(planFoundingBatch(
      schoolId, input, utcYear(dependencies.clock.nowMillis()), dependencies.random));

  workstation.refreshRemoteSchools();
  const WorkstationState current = workstation.state();
  const auto entry = std::find_if(current.schools.begin(), current.schools.end(),
                                  [&](const SchoolEntry& school) { return school.id == schoolId; });
  if (entry == current.schools.end()) {
    throw UserError("L’école créée n’apparaît pas encore dans le compte.", "school_not_listed");
  }
  workstation.openRemoteSchool(entry->choice);
  clearOnboardingDraft(dependencies.persistentValues);
  return schoolId;
}

}  // namespace vantrel
