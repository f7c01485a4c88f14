#pragma once
// The school configuration form as plain structs, for the typed API above the domain: the
// school's identity, governance and contacts, and one section with its types and heads. The
// configuration itself (school_configuration.h) reads and writes the same form as JSON with
// snake_case keys; the two conversions below are exact in both directions for what it
// produces, so a form read, converted and converted back is the same JSON.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/json.h"

namespace vantrel {

// Text fields: blank is absent (null in the JSON).
struct SchoolSettingsForm {
  std::string id;
  std::optional<std::string> code;
  std::optional<std::string> name;
  std::optional<std::string> shortName;
  std::optional<std::string> address;
  std::optional<std::string> district;
  std::optional<std::string> city;
  std::optional<std::string> department;
  std::optional<std::string> country;
  std::optional<std::string> directorName;
  std::optional<std::string> founderName;
  std::optional<std::string> founderPhone;
  std::optional<std::string> founderEmail;
  std::optional<std::string> phone;
  std::optional<std::string> whatsapp;
  std::optional<std::string> email;
  std::optional<std::string> website;
  std::optional<std::string> motto;
  std::optional<std::string> logoPath;
  std::optional<std::string> stampPath;
  std::optional<std::string> signaturePath;
  std::string kind;             // derived from the sections when saved
  std::string educationSector;  // likewise
  int64_t version = 0;

  bool operator==(const SchoolSettingsForm&) const = default;
};

struct SectionSettings {
  std::string id;  // "" for a section added in the form
  std::string schoolId;
  std::string profileKey;
  std::string name;
  std::string sector;
  std::vector<std::string> typeKeys;
  int64_t position = 0;
  int64_t version = 0;
  std::optional<std::string> officialCode;
  std::optional<std::string> directorName;
  std::optional<std::string> directorPhone;
  std::optional<std::string> directorEmail;
  std::optional<std::string> academicLeadName;
  std::optional<std::string> academicLeadPhone;
  std::optional<std::string> academicLeadEmail;

  bool operator==(const SectionSettings&) const = default;
};

// snake_case keys ("short_name", "education_sector", "type_keys"…). Reading is as lenient as
// the configuration's own: texts trimmed (a number or a boolean read as its text), a blank
// one absent; "typeKeys" accepted for "type_keys"; a number that does not read is 0.
Json toJson(const SchoolSettingsForm& form);
SchoolSettingsForm schoolSettingsFormFromJson(const Json& json);
Json toJson(const SectionSettings& section);
SectionSettings sectionSettingsFromJson(const Json& json);

}  // namespace vantrel
