#pragma once
// The school context every screen works in — the open school, the school year and the period —
// projected from the school's records, and the school's statistics for that year. Pure
// functions: a missing record gives the defaults, never a failure.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/read_view.h"
#include "support/json.h"

namespace vantrel {

struct SchoolSummary {
  std::string id;
  std::string name = "Établissement Vantrel";
  std::string kind = "mixed";
  std::string educationSector = "mixed";  // every screen uses the general vocabulary
  std::optional<std::string> city;
  std::string country = "Bénin";
  std::optional<std::string> directorName;
  std::optional<std::string> phone;
  std::optional<std::string> email;
  std::optional<std::string> logoPath;
  std::string status = "active";
};

struct YearSummary {
  std::string id;
  std::string schoolId;
  std::string name = "Année scolaire";
  std::string startsOn;
  std::string endsOn;
  std::string status = "closed";
};

struct PeriodSummary {
  std::string id;
  std::string schoolId;
  std::string schoolYearId;
  std::optional<std::string> gradingProfileId;
  std::string name = "Période";
  int64_t position = 1;
  std::optional<std::string> startsOn;
  std::optional<std::string> endsOn;
  std::string status = "closed";
};

struct SchoolContext {
  bool activated = false;
  SchoolSummary school;
  std::optional<YearSummary> year;
  std::optional<PeriodSummary> period;
  std::vector<YearSummary> years;      // the active year first, then record order
  std::vector<PeriodSummary> periods;  // of the context's year, by position
};

// The year the context shows: the preferred one when it is a live year, else the first
// "active" year, else the first year, else none.
std::optional<std::string> contextYearId(const ReadView& view,
                                         const std::optional<std::string>& preferredYearId);

// The context of the open school. The period is the preferred one when it belongs to the
// year, else the first "open" period, else the first one.
SchoolContext schoolContext(const ReadView& view, const std::string& schoolId,
                            const std::optional<std::string>& preferredYearId,
                            const std::optional<std::string>& preferredPeriodId = std::nullopt);

struct SchoolStats {
  int64_t classes = 0;
  int64_t students = 0;
  int64_t subjects = 0;
  int64_t teachers = 0;
  int64_t courses = 0;
  int64_t grades = 0;
  int64_t payments = 0;
  int64_t totalTuition = 0;
  int64_t paid = 0;
  int64_t remaining = 0;
  int64_t pendingSync = 0;           // the outbox length, filled in by the caller
  std::vector<Json> latestPayments;  // the data of at most 5 payments, newest first
};

// The figures of the year (none when `yearId` is empty). With `sectionIds`, only what those
// sections hold counts (a post limited to some sections sees only their figures).
SchoolStats computeSchoolStats(const ReadView& view, const std::optional<std::string>& yearId,
                               const std::vector<std::string>& sectionIds = {});

Json toJson(const SchoolContext& context);
Json toJson(const SchoolStats& stats);

}  // namespace vantrel
