/*
 * Builds the ordered record changes that found a school: the school record, one active year, the
 * changes each section's seed plans, then a Direction post for each "direction" entry in the
 * roles. The form is checked before anything else, so a refused form throws with nothing planned.
 * The school-type labels choose both the presets, one section each, and the sector written on the
 * school. The year label gives the dates for the year record and for every section's periods. One
 * RandomSource feeds the year and post ids, each section seed and the PIN salt.
 */
#include "school/school_creation.h"

#include <algorithm>

#include "access/pin_hash.h"
#include "grading/education_presets.h"
#include "school/founding_checks.h"
#include "school/school_types.h"
#include "school/year_calendar.h"
#include "support/text.h"
#include "support/user_error.h"

namespace vantrel {

// The separator goes only between labels: {"Maternelle", "Primaire"} gives "Maternelle ·
// Primaire", a single label comes back unchanged and an empty list gives "".
std::string joinedSchoolTypes(const std::vector<std::string>& labels) {
  std::string joined;
  for (const std::string& label : labels) joined += (joined.empty() ? "" : " · ") + label;
  return joined;
}

std::vector<RecordChange> planFoundingBatch(const std::string& schoolId,
                                            const OnboardingInput& input, int currentYear,
                                            RandomSource& random) {
  // The form check runs before any id is drawn from `random`, so a refusal consumes nothing and
  // returns no partial batch.
  if (auto refusal = foundingFormError(input)) throw UserError(refusal->message, refusal->code);
  std::vector<EducationPreset> presets;
  for (const std::string& key : presetKeysForSchoolTypes(input.schoolTypes)) {
    // A key with no known preset is skipped silently, so there can be fewer sections than preset
    // keys.
    if (auto preset = findEducationPreset(key)) presets.push_back(std::move(*preset));
  }

  const std::string joined = joinedSchoolTypes(input.schoolTypes);
  const std::string sector = sectorForSchoolTypes(input.schoolTypes);
  std::vector<RecordChange> batch;
  batch.push_back({"school", schoolId, "upsert",
                   Json{{"id", schoolId},
                        {"schoolId", schoolId},
                        {"name", trimmed(input.schoolName)},
                        {"kind", kindForSector(sector, joined)},
                        {"schoolType", joined},
                        {"schoolTypes", input.schoolTypes},
                        {"educationSector", sector},
                        {"city", trimmed(input.city)},
                        {"country", trimmed(input.country)},
                        {"status", "active"}}});

  // These bounds are shared: the year record and every section's periods are cut from the same
  // startsOn and endsOn.
  const DateRange dates = yearDatesFromLabel(input.year, currentYear);
  const std::string yearId = newUuid(random);
  batch.push_back({"school_year", yearId, "upsert",
                   Json{{"id", yearId},
                        {"schoolId", schoolId},
                        {"name", trimmed(input.year)},
                        {"startsOn", dates.startsOn},
                        {"endsOn", dates.endsOn},
                        {"status", "active"}}});

  // Sections take positions from 1 in preset order, so two presets give sections at positions 1
  // and 2.
  for (size_t index = 0; index < presets.size(); ++index) {
    const EducationPreset& preset = presets[index];
    SectionSeed seed{
        .schoolId = schoolId, .position = static_cast<int>(index) + 1, .schoolYearId = yearId};
    // Each preset gets as many date ranges as it has period names, all taken from within the
    // year's bounds.
    for (const DateRange& period : splitIntoPeriods(dates.startsOn, dates.endsOn,
                                                    static_cast<int>(preset.periodNames.size()))) {
      seed.periodDates.push_back({period.startsOn, period.endsOn});
    }
    SeededSection section = planSectionSeed(preset, seed, random);
    // A section's changes are appended as a block, so its records follow the year and the previous
    // section's records.
    std::move(section.changes.begin(), section.changes.end(), std::back_inserter(batch));
  }

  // Each "direction" entry adds its own post; every other role adds nothing.
  for (const std::string& role : input.roles) {
    if (role != "direction") continue;  // the onboarding founds the Direction's post only
    const std::string postId = newUuid(random);
    Json post{{"id", postId},           {"schoolId", schoolId}, {"roleId", "role-direction"},
              {"roleKey", "direction"}, {"label", "Direction"}, {"status", "active"}};
    // Only the salted hash goes into the record, and hasPin is set next to it.
    post["pinHash"] = hashPin(input.directionPin, random);
    post["hasPin"] = true;
    batch.push_back({"post_account", postId, "upsert", std::move(post)});
  }
  return batch;
}

}  // namespace vantrel
