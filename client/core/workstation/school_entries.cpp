/*
 * Turns the service's array of school choices into SchoolEntry rows in the same order. A missing
 * id or country gets a default, and the year and student counts are read from the choice's
 * migration object. toJson flattens an entry for the screens, leaving out the choice it came from.
 */
#include "workstation/school_entries.h"

#include "records/accessors.h"

namespace vantrel {

std::vector<SchoolEntry> schoolEntries(const Json& choices, const std::string& activeSchoolId) {
  std::vector<SchoolEntry> entries;
  // Anything other than an array, null included, yields an empty list.
  if (!choices.is_array()) return entries;
  for (size_t position = 0; position < choices.size(); ++position) {
    const Json& choice = choices[position];
    SchoolEntry entry;
    entry.id = fieldText(choice, {"schoolId", "legacySchoolId"});
    // The fallback uses the zero-based position, so a third choice with neither id becomes
    // "school-2".
    if (entry.id.empty()) entry.id = "school-" + std::to_string(position);
    entry.name = fieldText(choice, {"name"});
    entry.city = fieldText(choice, {"city"});
    entry.country = fieldText(choice, {"country"});
    if (entry.country.empty()) entry.country = "Bénin";
    entry.state = fieldText(choice, {"state"});
    // When migration is absent or is not an object, the counts are read from an empty object
    // instead.
    const Json counts =
        choice.is_object() && choice.contains("migration") && choice["migration"].is_object()
            ? choice["migration"].value("counts", Json::object())
            : Json::object();
    entry.yearCount = static_cast<int64_t>(fieldNumber(counts, {"school_year"}));
    entry.studentCount = static_cast<int64_t>(fieldNumber(counts, {"student"}));
    // An empty activeSchoolId marks no entry active; ids are never empty here because of the
    // positional fallback.
    entry.active = !activeSchoolId.empty() && entry.id == activeSchoolId;
    entry.choice = choice;
    entries.push_back(std::move(entry));
  }
  return entries;
}

Json toJson(const SchoolEntry& entry) {
  return Json{{"id", entry.id},
              {"name", entry.name},
              {"city", entry.city},
              {"country", entry.country},
              {"state", entry.state},
              {"yearCount", entry.yearCount},
              {"studentCount", entry.studentCount},
              {"active", entry.active}};
}

}  // namespace vantrel
