#pragma once
// What kinds of teaching a school declares: the school types offered at creation (each seeds
// one section from an education preset), and the sectors they and the section types
// (grading/section_types.h) belong to.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grading/section_types.h"

namespace vantrel {

struct SchoolType {
  std::string_view label;      // "Primaire"
  std::string_view presetKey;  // "primary"
  std::string_view sector;     // "general"
};

struct Sector {
  std::string_view value;  // "general"
  std::string_view label;  // "Enseignement général"
};

// In the order the onboarding offers them.
const std::vector<SchoolType>& schoolTypes();
const std::vector<Sector>& sectors();

// The school type whose label equals `label` once both are folded (accents and case ignored).
const SchoolType* findSchoolType(std::string_view label);

// The preset keys of the chosen school types, in table order, each once ("Crèche" and
// "Maternelle" together give one preschool section).
std::vector<std::string> presetKeysForSchoolTypes(const std::vector<std::string>& labels);

// The sector of a school from its chosen types: none → "general", one → that one, several →
// "mixed".
std::string sectorForSchoolTypes(const std::vector<std::string>& labels);

// The kind of a school at creation: the sector itself, except "general", which is
// "secondary" when the joined type labels mention "secondaire", else "primary".
std::string kindForSector(const std::string& sector, const std::string& joinedTypeLabels);

// The preset of a section: that of the first section type (in table order) among its types,
// else the primary preset.
std::string presetKeyForSectionTypes(const std::vector<std::string>& typeKeys);

// Whether every type of `typeKeys` is a section type of `sector`; false for no type.
bool sectionTypesFitSector(const std::vector<std::string>& typeKeys, std::string_view sector);

}  // namespace vantrel
