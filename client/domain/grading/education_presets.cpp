/*
 * Holds the built-in preset table, built once on first use, and turns a preset into upsert
 * records. planSectionSeed writes the profile with its rule fields from seededRules, then the
 * periods from seededPeriods unless the group kind is "cohort", then the evaluation types. Each
 * record draws a fresh UUID from the caller's RandomSource in that order. Cohort classes get their
 * periods later through planCohortClassPeriods. withPresetDefaults reuses seededRules, so an
 * existing section is completed with exactly the values a new one would get.
 */
#include "grading/education_presets.h"

#include "grading/evaluation_types.h"
#include "grading/grading_profile.h"
#include "grading/stored_values.h"
#include "records/accessors.h"

namespace vantrel {
namespace {

std::vector<EducationPreset> buildPresets() {
  // The three trimester names are shared by the primary and secondary presets.
  const std::vector<std::string> trimesters = {"Premier trimestre", "Deuxième trimestre",
                                               "Troisième trimestre"};
  return {
      {.key = "preschool",
       .name = "Préscolaire",
       .cycle = "Maternelle",
       .assessmentMode = "observation",
       .periodMode = "trimester",
       .documentKind = "tracking_book",
       .groupKind = "group",
       .periodNames = {"Période 1", "Période 2", "Période 3"},
       .scale = 3,
       .evaluationTypes = {{"Observation", "OBSERVATION", 1},
                           {"Activité", "ACTIVITE", 1},
                           {"Bilan", "BILAN", 1}}},
      {.key = "primary",
       .name = "Primaire",
       .cycle = "Primaire",
       .assessmentMode = "numeric",
       .periodMode = "trimester",
       .documentKind = "bulletin",
       .groupKind = "class",
       .periodNames = trimesters,
       .scale = 20,
       .evaluationTypes = {{"Évaluation continue", "EVALUATION_CONTINUE", 1},
                           {"Devoir", "DEVOIR", 1},
                           {"Composition", "COMPOSITION", 2}}},
      {.key = "secondary",
       .name = "Secondaire général",
       .cycle = "Secondaire",
       .assessmentMode = "numeric",
       .periodMode = "trimester",
       .documentKind = "bulletin",
       .groupKind = "class",
       .periodNames = trimesters,
       .scale = 20,
       .evaluationTypes = {{"Interrogation", "INTERRO", 2},
                           {"Devoir surveillé", "DEVOIR", 1},
                           {"Composition", "COMPOSITION", 1}}},
      {.key = "technical",
       .name = "Enseignement technique",
       .cycle = "Technique",
       .assessmentMode = "numeric",
       .periodMode = "semester",
       .documentKind = "bulletin",
       .groupKind = "class",
       .periodNames = {"Premier semestre", "Deuxième semestre"},
       .scale = 20,
       .evaluationTypes = {{"Contrôle continu", "CONTROLE_CONTINU", 1},
                           {"Travaux pratiques", "TRAVAUX_PRATIQUES", 2},
                           {"Examen", "EXAMEN", 2}}},
      {.key = "training",
       .name = "Formation professionnelle",
       .cycle = "Formation",
       .assessmentMode = "competency",
       .periodMode = "module",
       .documentKind = "attestation",
       .groupKind = "cohort",
       .usesPrograms = true,
       .allowsConcurrentEnrollments = true,
       .periodNames = {"Module 1", "Module 2", "Module 3"},
       .scale = 4,
       .evaluationTypes = {{"Mise en situation", "MISE_EN_SITUATION", 2},
                           {"Travaux pratiques", "TRAVAUX_PRATIQUES", 2},
                           {"Validation de compétence", "VALIDATION", 1}}},
      {.key = "higher_ed",
       .name = "Enseignement supérieur",
       .cycle = "Supérieur",
       .assessmentMode = "numeric",
       .periodMode = "semester",
       .documentKind = "transcript",
       .groupKind = "promotion",
       .usesPrograms = true,
       .periodNames = {"Semestre 1", "Semestre 2"},
       .scale = 20,
       .evaluationTypes = {{"Contrôle continu", "CONTROLE_CONTINU", 1},
                           {"Travaux dirigés ou pratiques", "TD_TP", 1},
                           {"Examen", "EXAMEN", 2}}},
  };
}

// The rule fields a seeded section starts with, in the order they are written.
Json seededRules(const EducationPreset& preset) {
  // The pass mark is half the scale without rounding: a scale of 20 gives 10, and a scale of 3
  // gives 1.5.
  return Json{{"assessmentMode", preset.assessmentMode},
              {"periodMode", preset.periodMode},
              {"documentKind", preset.documentKind},
              {"groupKind", preset.groupKind},
              {"defaultScale", numberJson(preset.scale)},
              {"passingGrade", numberJson(preset.scale / 2)},
              {"rankingMode", "competition"},
              {"absentPolicy", "zero"},
              {"roundingMode", "nearest"},
              {"decimalPlaces", 2}};
}

std::vector<RecordChange> seededPeriods(const EducationPreset& preset, std::string_view schoolId,
                                        std::string_view sectionId, std::string_view schoolYearId,
                                        std::string_view classId,
                                        const std::vector<PeriodDates>& periodDates,
                                        RandomSource& random) {
  std::vector<RecordChange> changes;
  // A UUID is drawn for each name before its data is built, so the number of draws equals the
  // number of period names.
  for (size_t i = 0; i < preset.periodNames.size(); ++i) {
    const std::string id = newUuid(random);
    Json data{{"id", id},
              {"schoolId", schoolId},
              {"schoolYearId", schoolYearId},
              {"gradingProfileId", sectionId}};
    // An empty classId leaves the field out entirely; this is how section-level periods differ
    // from the periods of a cohort class.
    if (!classId.empty()) data["classId"] = classId;
    data["name"] = preset.periodNames[i];
    data["position"] = static_cast<int>(i) + 1;
    // periodDates may be shorter than the names: with three names and one date entry, only the
    // first period gets dates. An empty start or end is omitted rather than stored as "".
    if (i < periodDates.size()) {
      if (!periodDates[i].startsOn.empty()) data["startsOn"] = periodDates[i].startsOn;
      if (!periodDates[i].endsOn.empty()) data["endsOn"] = periodDates[i].endsOn;
    }
    data["status"] = i == 0 ? "open" : "draft";
    changes.push_back(RecordChange{"period", id, "upsert", std::move(data)});
  }
  return changes;
}

}  // namespace

const std::vector<EducationPreset>& educationPresets() {
  // A function-local static is initialised once, even when the first calls are concurrent, and
  // lives for the whole program, so the returned reference stays valid.
  static const std::vector<EducationPreset> presets = buildPresets();
  return presets;
}

std::optional<EducationPreset> findEducationPreset(std::string_view key) {
  for (const EducationPreset& preset : educationPresets()) {
    // Returns a copy, so callers can change it without touching the shared table; the first preset
    // with a matching key wins.
    if (preset.key == key) return preset;
  }
  return std::nullopt;
}

SeededSection planSectionSeed(const EducationPreset& preset, const SectionSeed& seed,
                              RandomSource& random) {
  SeededSection seeded;
  // A given sectionId is used as it is, so seeding again with the same id upserts the same profile
  // record; only an empty one draws a UUID.
  seeded.sectionId = seed.sectionId.empty() ? newUuid(random) : seed.sectionId;

  Json profile{{"id", seeded.sectionId},
               {"schoolId", seed.schoolId},
               {"profileKey", preset.key},
               {"name", preset.name}};
  // update() merges the rule fields into the profile and replaces any key already present; none of
  // the rule keys is id, schoolId, profileKey or name.
  profile.update(seededRules(preset));
  profile["usesPrograms"] = preset.usesPrograms;
  profile["allowsConcurrentEnrollments"] = preset.allowsConcurrentEnrollments;
  profile["position"] = seed.position;
  profile["status"] = "active";
  seeded.changes.push_back(RecordChange{std::string(kGradingProfileType), seeded.sectionId,
                                        "upsert", std::move(profile)});

  // A cohort section gets no periods here, even with a year; an empty schoolYearId skips the
  // periods for any preset.
  if (preset.groupKind != "cohort" && !seed.schoolYearId.empty()) {
    for (RecordChange& period : seededPeriods(preset, seed.schoolId, seeded.sectionId,
                                              seed.schoolYearId, "", seed.periodDates, random)) {
      seeded.changes.push_back(std::move(period));
    }
  }

  for (size_t i = 0; i < preset.evaluationTypes.size(); ++i) {
    const PresetEvaluationType& type = preset.evaluationTypes[i];
    // Codes go through the same normalisation as codes typed in the type dialog, so a seeded code
    // is stored in the form the dialog would store it.
    const std::string id = newUuid(random);
    Json data{{"id", id},
              {"schoolId", seed.schoolId},
              {"gradingProfileId", seeded.sectionId},
              {"name", type.name},
              {"code", normalizeEvaluationCode(type.code)},
              {"defaultWeight", numberJson(type.weight)},
              {"position", static_cast<int>(i) + 1},
              {"status", "active"}};
    seeded.changes.push_back(
        RecordChange{std::string(kEvaluationTypeType), id, "upsert", std::move(data)});
  }
  return seeded;
}

std::vector<RecordChange> planCohortClassPeriods(
    const EducationPreset& preset, std::string_view schoolId, std::string_view sectionId,
    std::string_view schoolYearId, std::string_view classId,
    const std::vector<PeriodDates>& periodDates, RandomSource& random) {
  // Builds the same records as the section periods, with classId set. In the table, "training" is
  // the only preset whose group kind is "cohort".
  return seededPeriods(preset, schoolId, sectionId, schoolYearId, classId, periodDates, random);
}

Json withPresetDefaults(Json stored, const EducationPreset& preset) {
  // A stored value that is not an object (null, an array, a number) is replaced by an empty
  // object, so every rule field then takes the preset's value.
  if (!stored.is_object()) stored = Json::object();
  const Json rules = seededRules(preset);
  for (const auto& [key, value] : rules.items()) {
    // Fields are filled one by one. A section that stores its own defaultScale of 10 but has no
    // passingGrade gets the preset's pass mark, for example 10 (half of 20), not half of its own
    // scale.
    if (!dataValue(stored, {key})) overwrite(stored, key, value);
  }
  return stored;
}

}  // namespace vantrel
