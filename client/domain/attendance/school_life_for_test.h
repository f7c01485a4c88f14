#pragma once
// A small school for the attendance and discipline tests: two sections, a primary class
// "CM2" and a secondary "6e" of this year, a class of last year, and pupils enrolled in them
// (one withdrawn, one of last year). Records are replaced by the changes a planner returns, as
// the store would, so that a test reads the sheet again after a save. Test executables only.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "access/effective_permissions.h"
#include "records/read_view.h"
#include "records/record_for_test.h"
#include "sync/workspace_store.h"

namespace vantrel::school_life_for_test {

inline const std::string kSchool = "school-1";
inline const std::string kYear = "y-2026";

inline RecordPtr make(const std::string& type, const std::string& id, Json data) {
  data["id"] = id;
  if (!data.contains("schoolId")) data["schoolId"] = kSchool;
  return recordForTest(type, id, data);
}

inline RecordPtr pupil(const std::string& id, const std::string& first, const std::string& last,
                       const std::string& matricule = "") {
  return make("student", id, {{"firstName", first}, {"lastName", last}, {"matricule", matricule}});
}

inline RecordPtr enrollment(const std::string& id, const std::string& studentId,
                            const std::string& classId, const std::string& status = "active",
                            const std::string& yearId = kYear) {
  return make("student_enrollment", id,
              {{"studentId", studentId},
               {"classId", classId},
               {"schoolYearId", yearId},
               {"status", status}});
}

// Pupils of CM2 (primary): Édouard (e-edo), Aïcha (e-aic, no matricule), Zoé withdrawn; of 6e
// (secondary): Bruno (e-bru); of last year's class: Carine.
inline std::vector<RecordPtr> smallSchool() {
  return {
      make("grading_profile", "gp-prim", {{"name", "Primaire"}}),
      make("grading_profile", "gp-sec", {{"name", "Collège"}}),
      make("class", "c-cm2",
           {{"name", "CM2"}, {"schoolYearId", kYear}, {"gradingProfileId", "gp-prim"}}),
      make("class", "c-6e",
           {{"name", "6e"}, {"schoolYearId", kYear}, {"gradingProfileId", "gp-sec"}}),
      make("class", "c-old",
           {{"name", "CM1"}, {"schoolYearId", "y-2025"}, {"gradingProfileId", "gp-prim"}}),
      pupil("s-edo", "Édouard", "HOUNSOU", "MAT-1"),
      pupil("s-aic", "Aïcha", "BELLO"),
      pupil("s-zoe", "Zoé", "AGBO", "MAT-3"),
      pupil("s-bru", "Bruno", "DOSSOU", "MAT-4"),
      pupil("s-car", "Carine", "ADJO", "MAT-5"),
      enrollment("e-edo", "s-edo", "c-cm2"),
      enrollment("e-aic", "s-aic", "c-cm2"),
      enrollment("e-zoe", "s-zoe", "c-cm2", "withdrawn"),
      enrollment("e-bru", "s-bru", "c-6e"),
      enrollment("e-car", "s-car", "c-old", "active", "y-2025"),
  };
}

// The records with the changes applied: an upsert replaces the record (version one higher).
inline std::vector<RecordPtr> applied(std::vector<RecordPtr> records,
                                      const std::vector<RecordChange>& changes) {
  for (const RecordChange& change : changes) {
    int64_t version = 1;
    const auto same = std::find_if(records.begin(), records.end(), [&](const RecordPtr& r) {
      return r->entityType() == change.entityType && r->entityId() == change.entityId;
    });
    if (same != records.end()) {
      version = (*same)->version() + 1;
      records.erase(same);
    }
    records.push_back(
        recordForTest(change.entityType, change.entityId, change.data, {.version = version}));
  }
  return records;
}

inline ReadView viewOf(const std::vector<RecordPtr>& records) {
  return ReadView(RecordSet::from(records), {});
}

inline std::optional<ActivePostContext> post(
    std::vector<std::string> rights, std::optional<std::vector<std::string>> sections = {}) {
  return ActivePostContext{kSchool, "p-1", "grades", std::move(rights), std::move(sections)};
}

}  // namespace vantrel::school_life_for_test
