#pragma once
// The schools of the signed-in account as the screens list them, derived from the service's
// school choices.

#include <cstdint>
#include <string>
#include <vector>

#include "support/json.h"

namespace vantrel {

struct SchoolEntry {
  std::string id;  // schoolId, else legacySchoolId, else "school-" and the position
  std::string name;
  std::string city;
  std::string country;    // "Bénin" when the choice has none
  std::string state;      // legacy, queued, preparing, failed or ready
  int64_t yearCount = 0;  // from the choice's migration counts
  int64_t studentCount = 0;
  bool active = false;  // the school open on this device
  Json choice;          // the choice it comes from
};

// One entry per choice, in order; `activeSchoolId` marks the open school.
std::vector<SchoolEntry> schoolEntries(const Json& choices, const std::string& activeSchoolId);

Json toJson(const SchoolEntry& entry);

}  // namespace vantrel
