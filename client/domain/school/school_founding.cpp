/*
 * Runs a whole founding: the form and device checks, registering the school at the service,
 * writing its founding batch into the workspace, then opening it from the account's refreshed
 * school list. A small record under unfinishedFoundingKey in the persistent values links these
 * steps. It is written right after registering and removed only once the batch is written. A retry
 * with the same trimmed name, city and country therefore reuses the registered school. The
 * onboarding draft is cleared last, only after the school is found in the account's list.
 */
#include "school/school_founding.h"

#include <algorithm>

#include "school/founding_checks.h"
#include "school/onboarding_draft.h"
#include "support/calendar_date.h"
#include "support/text.h"
#include "support/user_error.h"

namespace vantrel {
namespace {

// What the service was told of the school, as kept under unfinishedFoundingKey.
Json serviceIdentity(const OnboardingInput& input) {
  // Values are trimmed, so a retry that differs only in surrounding spaces still matches the kept
  // record.
  return Json{{"name", trimmed(input.schoolName)},
              {"city", trimmed(input.city)},
              {"country", trimmed(input.country)}};
}

// The school created at the service for this same form and not founded yet, or "".
std::string unfinishedSchool(ValueStore& values, const std::string& key, const Json& identity) {
  // Gives "" when nothing is kept or the kept value is not an object. A kept record whose city
  // differs from the form's also gives "", so the caller registers a new school.
  const std::optional<Json> kept = values.getJson(key);
  if (!kept || !kept->is_object()) return "";
  for (const auto& [field, value] : identity.items()) {
    if (kept->value(field, Json()) != value) return "";
  }
  // A kept object without "schoolId" also gives "", which registers anew.
  return kept->value("schoolId", "");
}

}  // namespace

std::string unfinishedFoundingKey(const std::string& accountId) {
  return "vantrel:founding-school:" + accountId;
}

std::string foundSchoolFromOnboarding(const SchoolFoundingDependencies& dependencies,
                                      const OnboardingInput& input) {
  if (auto refusal = foundingFormError(input)) throw UserError(refusal->message, refusal->code);
  // Checked before registerSchool, so a locked device leaves no school at the service.
  if (dependencies.workstation.state().isDeviceSchoolLocked) {
    throw UserError(
        "Cet appareil est verrouillé sur son école. Libérez d’abord son affectation depuis la "
        "Direction.",
        "device_locked");
  }

  ValueStore& values = dependencies.persistentValues;
  const std::string unfinishedKey = unfinishedFoundingKey(dependencies.session.accountId());
  const Json identity = serviceIdentity(input);
  std::string schoolId = unfinishedSchool(values, unfinishedKey, identity);
  if (schoolId.empty()) {
    schoolId = dependencies.schools.registerSchool(identity["name"], identity["city"],
                                                   identity["country"]);
    Json kept = identity;
    kept["schoolId"] = schoolId;
    // Kept before the opening and the batch, so a failure in either still leaves the id for the
    // next try.
    values.setJson(unfinishedKey, kept);
  }
  dependencies.schools.openCreatedSchool(schoolId);
  dependencies.workspace.mutate(planFoundingBatch(
      schoolId, input, utcYear(dependencies.clock.nowMillis()), dependencies.random));
  // Reached only if mutate returned; if it throws, the key stays and the next try reuses the
  // school.
  values.remove(unfinishedKey);

  dependencies.account.refreshRemoteSchools();
  const WorkstationState current = dependencies.workstation.state();
  const auto entry = std::find_if(current.schools.begin(), current.schools.end(),
                                  [&](const SchoolEntry& school) { return school.id == schoolId; });
  // By this point the batch is written and the key removed, so this error leaves the school
  // founded on this device.
  if (entry == current.schools.end()) {
    throw UserError("L’école créée n’apparaît pas encore dans le compte.", "school_not_listed");
  }
  dependencies.schools.openRemoteSchool(entry->choice);
  // Cleared only on full success, so any earlier throw keeps the form for another try.
  clearOnboardingDraft(values);
  return schoolId;
}

}  // namespace vantrel
