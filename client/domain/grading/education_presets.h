#pragma once
// The six built-in education profiles a section is seeded from, and the records one seeding
// writes: the section's `grading_profile`, its periods and its evaluation types. The school
// setup decides which presets a school gets and puts the records in its own batch.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"
#include "support/random.h"
#include "sync/workspace_store.h"

namespace vantrel {

struct PresetEvaluationType {
  std::string name;
  std::string code;
  double weight = 1;
};

struct EducationPreset {
  std::string key;   // "preschool", "primary", "secondary", "technical", "training", "higher_ed"
  std::string name;  // the seeded section's name
  std::string cycle;
  std::string assessmentMode;
  std::string periodMode;
  std::string documentKind;
  std::string groupKind;  // a "cohort" section gets its periods per class
  bool usesPrograms = false;
  bool allowsConcurrentEnrollments = false;
  std::vector<std::string> periodNames;
  double scale = 20;
  std::vector<PresetEvaluationType> evaluationTypes;
};

// The table, in its order. Read-only; seeding works on copies.
const std::vector<EducationPreset>& educationPresets();

// A copy of the preset with this key, or nullopt.
std::optional<EducationPreset> findEducationPreset(std::string_view key);

// The dates of one seeded period (ISO year-month-day); empty texts leave them out.
struct PeriodDates {
  std::string startsOn;
  std::string endsOn;
};

struct SectionSeed {
  std::string schoolId;
  std::string sectionId;  // empty: a new UUID
  int position = 1;       // the section's 1-based place
  // The year that gets the section's periods; empty: no period is seeded.
  std::string schoolYearId;
  // Dates of the periods, by position; missing entries leave a period without dates.
  std::vector<PeriodDates> periodDates;
};

struct SeededSection {
  std::string sectionId;
  // The `grading_profile` first, then the periods (none for a cohort section), then the
  // evaluation types, all upserts with new UUIDs; the caller adds them to its batch and may
  // add the section's identity fields to the first one's data.
  std::vector<RecordChange> changes;
};

// The records of a new section seeded from `preset`. The profile takes the preset's key,
// name, modes, kinds, program and enrollment flags, its scale, half the scale as pass mark,
// "competition", "zero", "nearest", 2 decimals, the seed's position and status "active".
// Unless the group kind is "cohort", one period per preset name in the seed's year:
// 1-based positions, the first "open" and the others "draft". One evaluation type per preset
// type in table order: code trimmed and upper-cased, the preset weight, 1-based positions,
// status "active".
SeededSection planSectionSeed(const EducationPreset& preset, const SectionSeed& seed,
                              RandomSource& random);

// The periods of one class of a cohort section: the preset's periods as above, with
// `classId` set.
std::vector<RecordChange> planCohortClassPeriods(
    const EducationPreset& preset, std::string_view schoolId, std::string_view sectionId,
    std::string_view schoolYearId, std::string_view classId,
    const std::vector<PeriodDates>& periodDates, RandomSource& random);

// The stored data of an existing section when the school configuration saves it again: each
// of `assessmentMode`, `periodMode`, `documentKind`, `groupKind`, `defaultScale`,
// `passingGrade`, `rankingMode`, `absentPolicy`, `roundingMode` and `decimalPlaces` keeps
// its stored value (a stored 0 included) and only a missing or null one takes the preset's
// value as at seeding.
Json withPresetDefaults(Json stored, const EducationPreset& preset);

}  // namespace vantrel
