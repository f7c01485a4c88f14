/*
 * Moves the school configuration screen between records and forms. readSchoolSettings and
 * listSections project the stored school and its non-archived grading profiles into snake_case
 * forms. schoolConfigurationError checks an edited form. planSchoolConfiguration turns the form
 * and the full section list into one batch of upserts, seeding a profile and its related records
 * for each section with no stored profile. The two FormField tables pair each form key with its
 * record key and are used in both directions, so saveSchoolConfiguration only has to apply the
 * planned batch to the open workspace.
 */
#include "school/school_configuration.h"

#include <algorithm>
#include <cmath>

#include "access/guards.h"
#include "grading/education_presets.h"
#include "records/accessors.h"
#include "school/school_types.h"
#include "support/text.h"
#include "support/user_error.h"

namespace vantrel {
namespace {

// The form's text fields and the record keys they are written to.
struct FormField {
  // The key in the snake_case form.
  const char* form;
  // The key in the stored record's data.
  const char* record;
};
// blankSchoolForm, readSchoolSettings and planSchoolConfiguration all walk this table. A row added
// here is therefore blanked, read back and written in all three.
constexpr FormField kSchoolFields[] = {
    {"code", "code"},
    {"name", "name"},
    {"short_name", "shortName"},
    {"address", "address"},
    {"district", "district"},
    {"city", "city"},
    {"department", "department"},
    {"country", "country"},
    {"director_name", "directorName"},
    {"founder_name", "founderName"},
    {"founder_phone", "founderPhone"},
    {"founder_email", "founderEmail"},
    {"phone", "phone"},
    {"whatsapp", "whatsapp"},
    {"email", "email"},
    {"website", "website"},
    {"motto", "motto"},
    {"logo_path", "logoPath"},
    {"stamp_path", "stampPath"},
    {"signature_path", "signaturePath"},
};
// The per-section contact fields, handled by newSectionDraft, listSections and
// planSchoolConfiguration the same way as the school's.
constexpr FormField kSectionIdentity[] = {
    {"official_code", "officialCode"},
    {"director_name", "directorName"},
    {"director_phone", "directorPhone"},
    {"director_email", "directorEmail"},
    {"academic_lead_name", "academicLeadName"},
    {"academic_lead_phone", "academicLeadPhone"},
    {"academic_lead_email", "academicLeadEmail"},
};

// A form value as the record keeps it: trimmed text, blank as null.
Json textOrNull(const Json& object, const char* key) {
  const std::string text = fieldText(object, {key});
  return text.empty() ? Json(nullptr) : Json(text);
}

std::string formText(const Json& object, const char* key) {
  return fieldText(object, {key});
}

// Looks under both "type_keys" and "typeKeys", the form's and the record's spellings.
std::vector<std::string> typeKeysOf(const Json& section) {
  return fieldList(section, {"type_keys", "typeKeys"});
}

std::string sectionLabel(const Json& section) {
  const std::string name = formText(section, "name");
  // Used only in error messages: a blank name shows as "Sans nom".
  return name.empty() ? "Sans nom" : name;
}

bool hasType(const std::vector<std::string>& types, const char* key) {
  return std::find(types.begin(), types.end(), key) != types.end();
}

// The school's kind from its sections: one section gives its own kind, any other count "mixed".
std::string kindOfSections(const std::vector<Json>& sections) {
  // Zero sections also give "mixed". The checks run in order, so a single section typed
  // {"primary", "creche"} gives "preschool".
  if (sections.size() != 1) return "mixed";
  const std::vector<std::string> types = typeKeysOf(sections.front());
  if (hasType(types, "creche") || hasType(types, "preschool")) return "preschool";
  if (hasType(types, "primary")) return "primary";
  if (hasType(types, "secondary")) return "secondary";
  if (hasType(types, "training_center") || hasType(types, "apprenticeship")) return "training";
  return "mixed";
}

std::string sectorOfSections(const std::vector<Json>& sections) {
  // With sectors "general" and "general" the result is "general". With "general" and "technical"
  // the first mismatch returns "mixed". An empty list gives "mixed".
  std::string common;
  for (const Json& section : sections) {
    const std::string sector = formText(section, "sector");
    if (common.empty()) common = sector;
    if (sector != common) return "mixed";
  }
  return common.empty() ? "mixed" : common;
}

// The result is the first school_year in view order whose status is "active", or "" when none is.
// New sections seed their periods into this year.
std::string firstActiveYearId(const ReadView& view) {
  for (const RecordPtr& year : view.records("school_year")) {
    if (dataText(*year, {"status"}) == "active") return std::string(year->entityId());
  }
  return "";
}

// "section_" and the 32 hexadecimal digits of a fresh UUID: the key of a section added here.
std::string newSectionKey(RandomSource& random) {
  std::string hex = newUuid(random);
  std::erase(hex, '-');
  return "section_" + hex;
}

}  // namespace

Json blankSchoolForm(const std::string& schoolId) {
  Json form = Json::object();
  // Every school field starts as null before the defaults go in, so the form always carries each
  // key of kSchoolFields.
  for (const FormField& field : kSchoolFields) form[field.form] = nullptr;
  form["id"] = schoolId;
  form["name"] = "Établissement Vantrel";
  form["country"] = "Bénin";
  form["kind"] = "mixed";
  form["education_sector"] = "mixed";
  form["version"] = 0;
  return form;
}

Json newSectionDraft(const std::string& schoolId, int64_t sectionCount) {
  // The position is one past the count, with a negative count treated as 0. Three sections being
  // edited give position 4.
  Json section{{"id", ""},
               {"school_id", schoolId},
               {"profile_key", ""},
               {"name", "Nouvelle section"},
               {"sector", "general"},
               {"type_keys", {"primary"}},
               {"position", std::max<int64_t>(0, sectionCount) + 1},
               {"version", 0}};
  for (const FormField& field : kSectionIdentity) section[field.form] = nullptr;
  return section;
}

Json readSchoolSettings(const ReadView& view, const std::string& schoolId) {
  const std::vector<RecordPtr> schools = view.records("school");
  // Null rather than an empty object tells the caller there is no school record. Only the first
  // school record is read.
  if (schools.empty()) return nullptr;
  const Json data = schools.front()->parsedData();
  Json form = blankSchoolForm(schoolId);
  for (const FormField& field : kSchoolFields) {
    Json value = textOrNull(data, field.record);
    // Only non-blank stored values overwrite the form, so a blank stored name or country keeps
    // blankSchoolForm's default.
    if (!value.is_null()) form[field.form] = std::move(value);
  }
  // When the current key is blank, the code is read from "schoolCode" and the logo from "logo".
  if (form["code"].is_null()) form["code"] = textOrNull(data, "schoolCode");
  if (form["logo_path"].is_null()) form["logo_path"] = textOrNull(data, "logo");
  const std::string kind = fieldText(data, {"kind"});
  const std::string sector = fieldText(data, {"educationSector"});
  if (!kind.empty()) form["kind"] = kind;
  if (!sector.empty()) form["education_sector"] = sector;
  form["version"] = schools.front()->version();
  return form;
}

std::vector<Json> listSections(const ReadView& view, const std::string& schoolId) {
  std::vector<Json> sections;
  int index = 0;
  // index counts only the non-archived profiles. The fallbacks "profile_N" and "Section N" and the
  // default position therefore number the listed sections 1, 2, and so on.
  for (const RecordPtr& record : view.records("grading_profile")) {
    const Json data = record->parsedData();
    if (fieldText(data, {"status"}) == "archived") continue;
    ++index;
    std::string key = fieldText(data, {"profileKey"});
    if (key.empty()) key = "profile_" + std::to_string(index);
    std::string name = fieldText(data, {"name"});
    if (name.empty()) name = "Section " + std::to_string(index);
    std::string sector = fieldText(data, {"sector"});
    if (sector.empty()) sector = "general";
    std::vector<std::string> types = fieldList(data, {"typeKeys"});
    // A profile with no type keys whose key is "primary" or "secondary" takes that key as its only
    // type.
    if (types.empty() && (key == "primary" || key == "secondary")) types = {key};
    // A stored position is rounded to the nearest integer. Without one, the section's index among
    // the listed profiles is used.
    Json section{
        {"id", std::string(record->entityId())},
        {"school_id", schoolId},
        {"profile_key", key},
        {"name", name},
        {"sector", sector},
        {"type_keys", types},
        {"position",
         dataValue(data, {"position"}) ? std::llround(fieldNumber(data, {"position"})) : index},
        {"version", record->version()}};
    for (const FormField& field : kSectionIdentity)
      section[field.form] = textOrNull(data, field.record);
    sections.push_back(std::move(section));
  }
  // The stable sort keeps view order among equal positions, e.g. two profiles both at position 1
  // stay as read.
  std::stable_sort(sections.begin(), sections.end(), [](const Json& a, const Json& b) {
    return a["position"].get<int64_t>() < b["position"].get<int64_t>();
  });
  return sections;
}

std::optional<std::string> schoolConfigurationError(const Json& form,
                                                    const std::vector<Json>& sections) {
  // The checks stop at the first problem: the school name, the two school emails, at least one
  // section, then each section's name, type/sector fit, the primary/secondary split and its two
  // emails.
  if (characterCount(formText(form, "name")) < 2)
    return "Le nom de l’établissement est obligatoire.";
  for (const char* key : {"email", "founder_email"}) {
    const std::string email = formText(form, key);
    if (!email.empty() && !looksLikeEmail(email))
      return "Une adresse email de l’établissement est invalide.";
  }
  if (sections.empty()) return "Ajoutez au moins une section à l’établissement.";
  for (const Json& section : sections) {
    const std::string label = sectionLabel(section);
    if (characterCount(formText(section, "name")) < 2) return "Chaque section doit avoir un nom.";
    const std::vector<std::string> types = typeKeysOf(section);
    if (!sectionTypesFitSector(types, formText(section, "sector"))) {
      return "Les types de la section « " + label + " » sont invalides.";
    }
    // A section may not hold both the primary and secondary types; each must be its own section.
    if (hasType(types, "primary") && hasType(types, "secondary")) {
      return "Le primaire et le secondaire doivent être configurés comme deux sections distinctes.";
    }
    for (const char* key : {"director_email", "academic_lead_email"}) {
      const std::string email = formText(section, key);
      if (!email.empty() && !looksLikeEmail(email))
        return "Une adresse email de la section « " + label + " » est invalide.";
    }
  }
  return std::nullopt;
}

std::vector<RecordChange> planSchoolConfiguration(const ReadView& view, const std::string& schoolId,
                                                  const Json& form,
                                                  const std::vector<Json>& sections,
                                                  const std::optional<ActivePostContext>& post,
                                                  RandomSource& random) {
  // Permission is checked before the form. Both checks run before any change is built, so a
  // failure leaves no batch at all.
  requirePermission(post, "settings.write");
  if (auto error = schoolConfigurationError(form, sections))
    throw UserError(*error, "invalid_form");

  std::vector<RecordChange> batch;
  const std::vector<RecordPtr> schools = view.records("school");
  // Starting from the stored school data keeps the record keys the form does not cover. Every
  // kSchoolFields key is then overwritten, with blanks becoming null.
  Json school = schools.empty() ? Json::object() : schools.front()->parsedData();
  for (const FormField& field : kSchoolFields) school[field.record] = textOrNull(form, field.form);
  if (school["country"].is_null()) school["country"] = "Bénin";
  school["id"] = schoolId;
  school["schoolId"] = schoolId;
  school["kind"] = kindOfSections(sections);
  school["educationSector"] = sectorOfSections(sections);
  school["status"] = "active";
  // The school upsert is always the batch's first change, and the cases test reads its kind and
  // sector from batch.front().
  batch.push_back({"school", schoolId, "upsert", std::move(school)});

  // Looked up once for all sections. It is "" when no year is active.
  const std::string activeYear = firstActiveYearId(view);
  for (size_t index = 0; index < sections.size(); ++index) {
    const Json& section = sections[index];
    const std::vector<std::string> types = typeKeysOf(section);
    // Types that map to no known preset fall back to the "primary" preset. The dereference
    // requires that preset to exist.
    const EducationPreset preset = findEducationPreset(presetKeyForSectionTypes(types))
                                       .value_or(*findEducationPreset("primary"));
    const std::string id = formText(section, "id");
    // A section whose id names no stored profile takes the new-section branch below and gets a
    // freshly seeded id.
    const RecordPtr stored = id.empty() ? nullptr : view.record("grading_profile", id);

    std::vector<RecordChange> seeded;
    Json profile;
    std::string profileId = id;
    std::string profileKey = formText(section, "profile_key");
    if (stored) {
      // An existing profile keeps its stored data, fills in the preset's defaults through
      // withPresetDefaults, and seeds no other records.
      profile = withPresetDefaults(stored->parsedData(), preset);
    } else {
      // A new section: its preset's profile, evaluation types and the active year's periods.
      SectionSeed seed{.schoolId = schoolId, .position = static_cast<int>(index) + 1};
      // Cohort-grouped presets get no school year in their seed. All others get the active year's
      // id.
      if (preset.groupKind != "cohort") seed.schoolYearId = activeYear;
      SeededSection seededSection = planSectionSeed(preset, seed, random);
      profileId = seededSection.sectionId;
      // The seed's first change is the profile itself. The remaining changes are kept in `seeded`
      // so they can follow the profile in the batch.
      profile = std::move(seededSection.changes.front().data);
      seeded.assign(std::make_move_iterator(seededSection.changes.begin() + 1),
                    std::make_move_iterator(seededSection.changes.end()));
      // A new section always gets a fresh random key, replacing any profile_key the form carried.
      profileKey = newSectionKey(random);
    }
    profile["id"] = profileId;
    profile["schoolId"] = schoolId;
    profile["profileKey"] = profileKey;
    profile["name"] = formText(section, "name");
    profile["sector"] = formText(section, "sector");
    profile["typeKeys"] = types;
    for (const FormField& field : kSectionIdentity)
      profile[field.record] = textOrNull(section, field.form);
    // Positions are renumbered 1 to n in list order, so the order of `sections` becomes the saved
    // order.
    profile["position"] = static_cast<int64_t>(index) + 1;
    profile["status"] = "active";
    batch.push_back({"grading_profile", profileId, "upsert", std::move(profile)});
    // Each new section's seeded records come right after its profile, so the batch reads school,
    // then each profile followed by its seeds.
    std::move(seeded.begin(), seeded.end(), std::back_inserter(batch));
  }
  return batch;
}

void saveSchoolConfiguration(WorkspaceStore& store, const std::optional<ActivePostContext>& post,
                             const Json& form, const std::vector<Json>& sections,
                             RandomSource& random) {
  const WorkspacePtr workspace = store.workspace();
  // Without an open workspace there is no school id to plan against.
  if (!workspace) throw UserError("Aucun établissement n’est ouvert.", "no_school");
  store.mutate(
      planSchoolConfiguration(store.readView(), workspace->schoolId, form, sections, post, random));
}

}  // namespace vantrel
