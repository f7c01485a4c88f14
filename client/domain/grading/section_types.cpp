/*
 * Holds the fixed table of section types, built once on first call and kept for the program's
 * life, and finds one by key with a linear scan in table order; a returned pointer stays valid
 * because the table is a function-local static.
 */
#include "grading/section_types.h"

namespace vantrel {

const std::vector<SectionType>& sectionTypes() {
  static const std::vector<SectionType> types = {
      {"creche", "Crèche", "preschool", "preschool"},
      {"preschool", "Maternelle", "preschool", "preschool"},
      {"primary", "Primaire", "general", "primary"},
      {"secondary", "Secondaire", "general", "secondary"},
      {"technical", "Enseignement technique", "technical", "technical"},
      {"training_center", "Centre de formation", "training", "training"},
      {"apprenticeship", "Apprentissage", "training", "training"},
      {"university", "Université", "higher_ed", "higher_ed"},
      {"higher_school", "École supérieure", "higher_ed", "higher_ed"},
      {"institute", "Institut", "higher_ed", "higher_ed"},
  };
  return types;
}

const SectionType* findSectionType(std::string_view key) {
  for (const SectionType& type : sectionTypes()) {
    if (type.key == key) return &type;
  }
  // An unknown or empty key gives nullptr, so callers must check before reading the type.
  return nullptr;
}

}  // namespace vantrel
