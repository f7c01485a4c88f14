/*
 * Builds the school-year list and the page of one year from the read view, and turns both into the
 * screens' JSON. Each year record that belongs to the school becomes a row through yearRow.
 * countVolumes then adds, per row, how many enrollment, class, course and period records name that
 * year. The year page reuses the same row and count step, adds money figures from fee assignments
 * and payments, and collects the year's periods with their section names. The toJson overloads
 * shape a row, a period and the page; the page form starts from the row form and replaces or
 * removes some of its keys.
 */
#include "years/school_years.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "records/accessors.h"

namespace vantrel {
namespace {

// A blank or missing status takes the caller's fallback, so a year or period with no status reads
// as a draft and a payment with none reads as posted.
std::string readStatus(const Json& data, std::string_view fallback) {
  std::string status = fieldText(data, {"status"});
  return status.empty() ? std::string(fallback) : status;
}

int64_t readPosition(const Json& data) {
  const double position = fieldNumber(data, {"position"});
  // Non-finite or sub-1 values, such as NaN or 0.5, read as 1; any other value is floored, so 2.7
  // reads as 2.
  if (!std::isfinite(position) || position < 1) return 1;
  return static_cast<int64_t>(std::floor(position));
}

int64_t readAmount(const Json& data, Keys keys) {
  const double amount = fieldNumber(data, keys);
  // Amounts round to the nearest whole number, halves away from zero (12.5 becomes 13); a
  // non-finite amount counts as 0.
  return std::isfinite(amount) ? std::llround(amount) : 0;
}

std::optional<std::string> optionalText(const Json& data, Keys keys) {
  std::string text = fieldText(data, keys);
  // An empty text becomes nullopt so that the period's JSON writes null rather than an empty
  // string.
  if (text.empty()) return std::nullopt;
  return text;
}

std::string yearOf(const Json& data) {
  return fieldText(data, {"schoolYearId"});
}

SchoolYearRow yearRow(const Record& record, const Json& data) {
  SchoolYearRow row;
  row.id = std::string(record.entityId());
  row.name = fieldText(data, {"name"});
  row.startsOn = fieldText(data, {"startsOn"});
  row.endsOn = fieldText(data, {"endsOn"});
  row.status = readStatus(data, kYearDraft);
  row.version = record.version();
  return row;
}

// Adds to each row the records of its year, one pass per counted type.
void countVolumes(const ReadView& view, std::vector<SchoolYearRow>& rows) {
  // The map holds pointers into rows, so rows must not grow or shrink while it is in use; records
  // whose year matches no row are skipped, and each matching record adds one whatever its status.
  std::unordered_map<std::string, SchoolYearRow*> byId;
  for (SchoolYearRow& row : rows) byId.emplace(row.id, &row);
  const struct {
    std::string_view type;
    int64_t SchoolYearRow::*count;
  } counted[] = {
      {"student_enrollment", &SchoolYearRow::studentCount},
      {"class", &SchoolYearRow::classCount},
      {"course", &SchoolYearRow::courseCount},
      {kPeriodRecordType, &SchoolYearRow::periodCount},
  };
  for (const auto& [type, count] : counted) {
    for (const RecordPtr& record : view.records(type)) {
      auto it = byId.find(yearOf(record->parsedData()));
      if (it != byId.end()) ++(it->second->*count);
    }
  }
}

}  // namespace

bool belongsToSchool(const Record& record, std::string_view schoolId) {
  const std::string named = dataText(record, {"schoolId"});
  // The data's own school wins when present: a record whose data names another school is excluded
  // even when the record's own school matches.
  return named.empty() ? record.schoolId() == schoolId : named == schoolId;
}

std::vector<SchoolYearRow> listRemoteSchoolYears(const ReadView& view, std::string_view schoolId) {
  std::vector<SchoolYearRow> rows;
  for (const RecordPtr& record : view.records(kYearRecordType)) {
    if (belongsToSchool(*record, schoolId)) rows.push_back(yearRow(*record, record->parsedData()));
  }
  countVolumes(view, rows);
  // Start dates compare as text, so fixed-width year-month-day dates come out latest first and a
  // blank start, the smallest text, sorts last; stable_sort keeps record order among equal starts.
  std::stable_sort(rows.begin(), rows.end(), [](const SchoolYearRow& a, const SchoolYearRow& b) {
    return a.startsOn > b.startsOn;
  });
  return rows;
}

std::optional<YearPage> getRemoteYearWorkspace(const ReadView& view, std::string_view schoolId,
                                               std::string_view yearId) {
  // A year of another school reads as absent, the same as an unknown id.
  const RecordPtr record = view.record(kYearRecordType, yearId);
  if (!record || !belongsToSchool(*record, schoolId)) return std::nullopt;

  YearPage page;
  // The row goes through countVolumes in a one-element vector so the page shows the same counts as
  // the list.
  std::vector<SchoolYearRow> rows = {yearRow(*record, record->parsedData())};
  countVolumes(view, rows);
  page.year = std::move(rows.front());

  for (const RecordPtr& assignment : view.records("student_fee_assignment")) {
    const Json data = assignment->parsedData();
    // Unlike payments, an assignment counts only when its status is exactly "active"; a blank
    // status does not count.
    if (yearOf(data) == yearId && fieldText(data, {"status"}) == "active") {
      page.expectedAmount += readAmount(data, {"assignedAmount"});
    }
  }
  // Only posted payments are money received: a cancelled one counts nowhere, and one in any
  // other state is not yet collected.
  for (const RecordPtr& payment : view.records("payment")) {
    const Json data = payment->parsedData();
    if (yearOf(data) == yearId && readStatus(data, "posted") == "posted") {
      page.paidAmount += readAmount(data, {"amount"});
    }
  }
  // Example: 75000 paid against 200000 expected gives 37.5, rounded to 38. With nothing expected
  // the rate stays 0 and no division happens; paid above expected gives a rate over 100.
  if (page.expectedAmount > 0) {
    page.recoveryRate = std::llround(100.0 * static_cast<double>(page.paidAmount) /
                                     static_cast<double>(page.expectedAmount));
  }

  // Section names keyed by id; emplace keeps the first record when two share an id.
  std::unordered_map<std::string, std::string> sectionNames;
  for (const RecordPtr& section : view.records(kSectionRecordType)) {
    sectionNames.emplace(section->entityId(), dataText(*section, {"name"}));
  }
  for (const RecordPtr& period : view.records(kPeriodRecordType)) {
    const Json data = period->parsedData();
    // Periods are taken by year id alone, whatever school their data names.
    if (yearOf(data) != yearId) continue;
    YearPeriodRow row;
    row.id = std::string(period->entityId());
    row.schoolId = fieldText(data, {"schoolId"});
    // Same fallback as belongsToSchool: the record's own school when the data names none.
    if (row.schoolId.empty()) row.schoolId = std::string(period->schoolId());
    row.schoolYearId = std::string(yearId);
    row.gradingProfileId = fieldText(data, {"gradingProfileId"});
    auto section = sectionNames.find(row.gradingProfileId);
    // A period without a section, or whose section is unknown or has a blank name, keeps
    // sectionName empty, which its JSON writes as null.
    if (section != sectionNames.end() && !section->second.empty()) {
      row.sectionName = section->second;
    }
    row.name = fieldText(data, {"name"});
    row.position = readPosition(data);
    row.startsOn = optionalText(data, {"startsOn"});
    row.endsOn = optionalText(data, {"endsOn"});
    row.status = readStatus(data, "draft");
    row.version = period->version();
    page.periods.push_back(std::move(row));
  }
  std::stable_sort(
      page.periods.begin(), page.periods.end(),
      [](const YearPeriodRow& a, const YearPeriodRow& b) { return a.position < b.position; });
  // Runs after the sort, so the current period is the lowest-positioned open one; when none is
  // open the name stays null.
  for (const YearPeriodRow& period : page.periods) {
    if (period.status == "open") {
      page.currentPeriodName = period.name;
      break;
    }
  }
  return page;
}

bool yearEditable(std::string_view status) {
  return status == kYearDraft || status == kYearActive;
}

bool yearPeriodsEditable(std::string_view status) {
  return status == kYearDraft || status == kYearActive || status == kYearClosed;
}

// The cycle is draft, active, closed, then draft again; any other status, blank included, gets
// nullopt, which the page writes as a null next_status.
std::optional<std::string_view> nextYearStatus(std::string_view status) {
  if (status == kYearDraft) return kYearActive;
  if (status == kYearActive) return kYearClosed;
  if (status == kYearClosed) return kYearDraft;
  return std::nullopt;
}

// can_activate is true for every status but active, closed and draft included.
Json toJson(const SchoolYearRow& row) {
  return Json{{"id", row.id},
              {"name", row.name},
              {"starts_on", row.startsOn},
              {"ends_on", row.endsOn},
              {"status", row.status},
              {"version", row.version},
              {"student_count", row.studentCount},
              {"class_count", row.classCount},
              {"course_count", row.courseCount},
              {"period_count", row.periodCount},
              {"status_label", yearStatusLabel(row.status, YearStatusPlace::kList)},
              {"band", yearBand(row.status)},
              {"can_activate", row.status != kYearActive}};
}

namespace {

template <typename T>
Json orNull(const std::optional<T>& value) {
  // nullopt maps to a default-constructed Json, which is null.
  return value ? Json(*value) : Json();
}

}  // namespace

Json toJson(const YearPeriodRow& period) {
  return Json{{"id", period.id},
              {"school_id", period.schoolId},
              {"school_year_id", period.schoolYearId},
              {"grading_profile_id",
               period.gradingProfileId.empty() ? Json() : Json(period.gradingProfileId)},
              {"section_name", orNull(period.sectionName)},
              {"name", period.name},
              {"position", period.position},
              {"starts_on", orNull(period.startsOn)},
              {"ends_on", orNull(period.endsOn)},
              {"status", period.status},
              {"status_label", periodStatusLabel(period.status)},
              {"version", period.version}};
}

Json toJson(const YearPage& page) {
  // Starts from the row form, then swaps in the page's label and removes the list-only keys band
  // and can_activate before adding the page's own figures and permissions.
  Json record = toJson(page.year);
  record["status_label"] = yearStatusLabel(page.year.status, YearStatusPlace::kPage);
  record.erase("band");
  record.erase("can_activate");
  record["expected_amount"] = page.expectedAmount;
  record["paid_amount"] = page.paidAmount;
  record["recovery_rate"] = page.recoveryRate;
  record["current_period_name"] = orNull(page.currentPeriodName);
  record["can_edit"] = yearEditable(page.year.status);
  record["can_edit_periods"] = yearPeriodsEditable(page.year.status);
  record["next_status"] = orNull(nextYearStatus(page.year.status));
  Json periods = Json::array();
  for (const YearPeriodRow& period : page.periods) periods.push_back(toJson(period));
  return Json{{"record", std::move(record)}, {"periods", std::move(periods)}};
}

}  // namespace vantrel
