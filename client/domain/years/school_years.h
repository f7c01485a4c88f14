#pragma once
// What the school-year screens show: the list of the school's years with their volumes
// ("Années scolaires") and the page of one year with its figures and periods. Pure functions
// over the read view; the `school_year` and `period` records are written by year_changes.h.
//
// A record belongs to the school named by its data's `schoolId` (else `school_id`); a record
// whose data names no school belongs to the school of the record itself.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/read_view.h"
#include "support/json.h"
#include "years/year_statuses.h"

namespace vantrel {

inline constexpr std::string_view kYearRecordType = "school_year";
inline constexpr std::string_view kPeriodRecordType = "period";
inline constexpr std::string_view kSectionRecordType = "grading_profile";

// One card of the years list.
struct SchoolYearRow {
  std::string id;
  std::string name;
  std::string startsOn;  // "" when absent
  std::string endsOn;
  std::string status;  // stored status, "draft" when blank
  int64_t version = 0;
  // Records of the year whatever their status: student_enrollment, class, course, period.
  int64_t studentCount = 0;
  int64_t classCount = 0;
  int64_t courseCount = 0;
  int64_t periodCount = 0;
};

// One period of the year page.
struct YearPeriodRow {
  std::string id;
  std::string schoolId;
  std::string schoolYearId;
  std::string gradingProfileId;            // "" for a period of every section
  std::optional<std::string> sectionName;  // the name of that section when it is known
  std::string name;
  int64_t position = 1;  // stored position; 1 when missing or below 1
  std::optional<std::string> startsOn;
  std::optional<std::string> endsOn;
  std::string status;  // stored status, "draft" when blank
  int64_t version = 0;
};

// The year page ("year-detail").
struct YearPage {
  SchoolYearRow year;
  // Sum of `assignedAmount` of the year's "active" fee assignments, in francs.
  int64_t expectedAmount = 0;
  // Sum of `amount` of the year's posted payments (a blank status reads as posted).
  int64_t paidAmount = 0;
  // "Recouvrement": round(100 × paid ÷ expected), 0 when nothing is expected.
  int64_t recoveryRate = 0;
  // The name of the first period in position order whose status is "open".
  std::optional<std::string> currentPeriodName;
  std::vector<YearPeriodRow> periods;  // position order; equal positions keep record order
};

// Whether a record belongs to the school (see above).
bool belongsToSchool(const Record& record, std::string_view schoolId);

// The school's years, latest start first (start dates compared as text; equal starts keep
// record order). The `years.list` data port.
std::vector<SchoolYearRow> listRemoteSchoolYears(const ReadView& view, std::string_view schoolId);

// The page of one year of the school, or nullopt when the school has no such year. The
// `years.workspace` data port.
std::optional<YearPage> getRemoteYearWorkspace(const ReadView& view, std::string_view schoolId,
                                               std::string_view yearId);

// What the year page offers for a year of this status: the year can be edited while it is
// draft or active; its periods can be added and edited unless it is archived (any status but
// draft, active and closed); the next status is "active" from draft ("Activer"), "closed"
// from active ("Clôturer") and "draft" from closed ("Rouvrir en brouillon").
bool yearEditable(std::string_view status);
bool yearPeriodsEditable(std::string_view status);
std::optional<std::string_view> nextYearStatus(std::string_view status);

// The screen forms. A row: {id, name, starts_on, ends_on, status, version, student_count,
// class_count, course_count, period_count, status_label, band, can_activate}. The page:
// {record: the row with the page's status label plus expected_amount, paid_amount,
// recovery_rate, current_period_name, can_edit, can_edit_periods, next_status; periods:
// [{id, school_id, school_year_id, grading_profile_id, section_name, name, position,
// starts_on, ends_on, status, status_label, version}]}; absent values are null.
Json toJson(const SchoolYearRow& row);
Json toJson(const YearPeriodRow& period);
Json toJson(const YearPage& page);

}  // namespace vantrel
