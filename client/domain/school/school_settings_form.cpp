/*
 * Converts the typed settings structs to and from snake_case JSON. The optional text fields of
 * each struct are listed once, in a table pairing a key with a member pointer. Both directions
 * walk that same table, so an entry added there is written and read the same way. The remaining
 * fields are handled by hand on each side. Reading goes through fieldText, fieldNumber and
 * fieldList, and a blank text becomes absent.
 */
#include "school/school_settings_form.h"

#include <cmath>

#include "records/accessors.h"

namespace vantrel {
namespace {

// `member` points to an optional text member of Form; `form.*field.member` reads or assigns that
// member on a given form.
template <typename Form>
struct TextField {
  const char* key;
  std::optional<std::string> Form::*member;
};

// Each entry is written even when absent, so toJson on a school form always yields these 20 keys
// plus id, kind, education_sector and version.
const TextField<SchoolSettingsForm> kSchoolTexts[] = {
    {"code", &SchoolSettingsForm::code},
    {"name", &SchoolSettingsForm::name},
    {"short_name", &SchoolSettingsForm::shortName},
    {"address", &SchoolSettingsForm::address},
    {"district", &SchoolSettingsForm::district},
    {"city", &SchoolSettingsForm::city},
    {"department", &SchoolSettingsForm::department},
    {"country", &SchoolSettingsForm::country},
    {"director_name", &SchoolSettingsForm::directorName},
    {"founder_name", &SchoolSettingsForm::founderName},
    {"founder_phone", &SchoolSettingsForm::founderPhone},
    {"founder_email", &SchoolSettingsForm::founderEmail},
    {"phone", &SchoolSettingsForm::phone},
    {"whatsapp", &SchoolSettingsForm::whatsapp},
    {"email", &SchoolSettingsForm::email},
    {"website", &SchoolSettingsForm::website},
    {"motto", &SchoolSettingsForm::motto},
    {"logo_path", &SchoolSettingsForm::logoPath},
    {"stamp_path", &SchoolSettingsForm::stampPath},
    {"signature_path", &SchoolSettingsForm::signaturePath},
};

// The 7 head and code fields; toJson on a section writes them after its 8 fixed keys, 15 keys in
// all.
const TextField<SectionSettings> kSectionTexts[] = {
    {"official_code", &SectionSettings::officialCode},
    {"director_name", &SectionSettings::directorName},
    {"director_phone", &SectionSettings::directorPhone},
    {"director_email", &SectionSettings::directorEmail},
    {"academic_lead_name", &SectionSettings::academicLeadName},
    {"academic_lead_phone", &SectionSettings::academicLeadPhone},
    {"academic_lead_email", &SectionSettings::academicLeadEmail},
};

Json textJson(const std::optional<std::string>& text) {
  // An absent text becomes a JSON null rather than a missing key, which keeps the key count fixed.
  return text ? Json(*text) : Json(nullptr);
}

std::optional<std::string> optionalText(const Json& json, const char* key) {
  std::string text = fieldText(json, {key});
  // A blank text reads as absent, so an empty string never survives a round trip; "  " becomes
  // nullopt, because fieldText trims it to "".
  if (text.empty()) return std::nullopt;
  return text;
}

int64_t wholeNumber(const Json& json, const char* key) {
  // llround rounds halves away from zero: 2.5 gives 3 and 2.4 gives 2. A value that does not read
  // as a number gives 0.
  return std::llround(fieldNumber(json, {key}));
}

}  // namespace

Json toJson(const SchoolSettingsForm& form) {
  Json json = Json::object();
  // Absent members become null here; schoolSettingsFormFromJson turns null back into nullopt.
  for (const auto& field : kSchoolTexts) json[field.key] = textJson(form.*field.member);
  json["id"] = form.id;
  json["kind"] = form.kind;
  json["education_sector"] = form.educationSector;
  json["version"] = form.version;
  return json;
}

SchoolSettingsForm schoolSettingsFormFromJson(const Json& json) {
  SchoolSettingsForm form;
  // Every table member is overwritten, so a key missing from the JSON leaves its member nullopt.
  for (const auto& field : kSchoolTexts) form.*field.member = optionalText(json, field.key);
  form.id = fieldText(json, {"id"});
  form.kind = fieldText(json, {"kind"});
  form.educationSector = fieldText(json, {"education_sector"});
  form.version = wholeNumber(json, "version");
  return form;
}

Json toJson(const SectionSettings& section) {
  Json json{{"id", section.id},
            {"school_id", section.schoolId},
            {"profile_key", section.profileKey},
            {"name", section.name},
            {"sector", section.sector},
            {"type_keys", section.typeKeys},
            {"position", section.position},
            {"version", section.version}};
  for (const auto& field : kSectionTexts) json[field.key] = textJson(section.*field.member);
  return json;
}

SectionSettings sectionSettingsFromJson(const Json& json) {
  SectionSettings section{.id = fieldText(json, {"id"}),
                          .schoolId = fieldText(json, {"school_id"}),
                          .profileKey = fieldText(json, {"profile_key"}),
                          .name = fieldText(json, {"name"}),
                          .sector = fieldText(json, {"sector"}),
                          .typeKeys = fieldList(json, {"type_keys", "typeKeys"}),
                          .position = wholeNumber(json, "position"),
                          .version = wholeNumber(json, "version")};
  // The head fields are filled after the fixed ones; a missing head key leaves that member
  // nullopt.
  for (const auto& field : kSectionTexts) section.*field.member = optionalText(json, field.key);
  return section;
}

}  // namespace vantrel
