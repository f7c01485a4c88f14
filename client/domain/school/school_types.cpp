/*
 * Holds the fixed tables of school types and sectors. From the labels a user picked, it derives a
 * school's preset keys, sector and kind; from section type keys, a section's preset and whether it
 * fits a sector. Labels are matched by folded text, so differences of case or accents are ignored.
 * Each derivation walks a table, so its result follows table order whatever the order of the
 * input. The tables are function-local statics built on the first call, and findSchoolType returns
 * pointers into them.
 */
#include "school/school_types.h"

#include <algorithm>

#include "records/search.h"
#include "support/french_text.h"

namespace vantrel {

const std::vector<SchoolType>& schoolTypes() {
  // The string_view fields point at string literals, which live as long as the program, so the
  // static table holds no dangling views.
  static const std::vector<SchoolType> types = {
      {"Crèche", "preschool", "preschool"},
      {"Maternelle", "preschool", "preschool"},
      {"Primaire", "primary", "general"},
      {"Secondaire général", "secondary", "general"},
      {"Secondaire technique", "technical", "technical"},
      {"Centre de formation", "training", "training"},
      {"Enseignement supérieur", "higher_ed", "higher_ed"},
  };
  return types;
}

const std::vector<Sector>& sectors() {
  static const std::vector<Sector> list = {
      {"preschool", "Petite enfance"},         {"general", "Enseignement général"},
      {"technical", "Enseignement technique"}, {"training", "Formation professionnelle"},
      {"higher_ed", "Enseignement supérieur"},
  };
  return list;
}

const SchoolType* findSchoolType(std::string_view label) {
  // The label is folded once; each table label is folded again on every call. Null when nothing
  // matches.
  const std::string folded = foldForSearch(label);
  for (const SchoolType& type : schoolTypes()) {
    if (foldForSearch(type.label) == folded) return &type;
  }
  return nullptr;
}

namespace {

// Compares table entries by address, so a picked label counts only if findSchoolType resolves it
// to this exact entry.
bool chosen(const SchoolType& type, const std::vector<std::string>& labels) {
  return std::any_of(labels.begin(), labels.end(),
                     [&](const std::string& label) { return findSchoolType(label) == &type; });
}

}  // namespace

std::vector<std::string> presetKeysForSchoolTypes(const std::vector<std::string>& labels) {
  std::vector<std::string> keys;
  for (const SchoolType& type : schoolTypes()) {
    if (!chosen(type, labels)) continue;
    // Deduplicates shared presets: Crèche and Maternelle both give "preschool".
    if (std::find(keys.begin(), keys.end(), type.presetKey) == keys.end())
      keys.emplace_back(type.presetKey);
  }
  return keys;
}

std::string sectorForSchoolTypes(const std::vector<std::string>& labels) {
  std::vector<std::string_view> found;
  for (const SchoolType& type : schoolTypes()) {
    if (chosen(type, labels) && std::find(found.begin(), found.end(), type.sector) == found.end()) {
      found.push_back(type.sector);
    }
  }
  // E.g. {"Maternelle", "Primaire"} finds preschool and general, so "mixed"; {"Crèche",
  // "Maternelle"} finds preschool once.
  if (found.empty()) return "general";
  return found.size() == 1 ? std::string(found.front()) : "mixed";
}

std::string kindForSector(const std::string& sector, const std::string& joinedTypeLabels) {
  // Any other sector, "mixed" included, is returned unchanged.
  if (sector != "general") return sector;
  // Lower-cases the joined labels before looking for "secondaire"; "Secondaire technique" has
  // sector "technical", so on its own it never reaches this test.
  return lowerFrench(joinedTypeLabels).find("secondaire") != std::string::npos ? "secondary"
                                                                               : "primary";
}

std::string presetKeyForSectionTypes(const std::vector<std::string>& typeKeys) {
  for (const SectionType& type : sectionTypes()) {
    if (std::find(typeKeys.begin(), typeKeys.end(), type.key) != typeKeys.end()) {
      return std::string(type.presetKey);
    }
  }
  return "primary";
}

bool sectionTypesFitSector(const std::vector<std::string>& typeKeys, std::string_view sector) {
  if (typeKeys.empty()) return false;
  return std::all_of(typeKeys.begin(), typeKeys.end(), [&](const std::string& key) {
    const SectionType* type = findSectionType(key);
    return type && type->sector == sector;
  });
}

}  // namespace vantrel
