#pragma once
// The types of teaching a section may carry ("primary", "secondary", "technical", …): their
// French label, the sector they belong to and the education preset they give the section's
// grading rules. The school's setup offers them; a class takes its cycle from them.

#include <string_view>
#include <vector>

namespace vantrel {

struct SectionType {
  std::string_view key;  // "primary"
  std::string_view label;
  std::string_view sector;
  std::string_view presetKey;
};

// In the order that decides a section's preset.
const std::vector<SectionType>& sectionTypes();
const SectionType* findSectionType(std::string_view key);

}  // namespace vantrel
