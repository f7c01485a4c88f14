/*
 * Turns a day's attendance sheet into one batch of record changes, or refuses it. checkRows judges
 * the date and every row field, running each rule over all rows before the next rule starts, so
 * the first rule that fails names the error. enrollmentOf then resolves each row to an active
 * enrollment of the year inside the post's sections. planAttendanceSheetSave folds the rows to one
 * per pupil, finds each pupil's counted entry of the day in the attendance index, and archives,
 * rewrites or creates it. saveAttendanceSheet plans against the store's current view and passes a
 * non-empty batch to mutate.
 */
#include "attendance/attendance_save.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "access/guards.h"
#include "attendance/school_life_refusals.h"
#include "classes/class_records.h"
#include "classes/record_writes.h"
#include "students/student_records.h"
#include "support/calendar_date.h"
#include "support/text.h"
#include "support/user_error.h"

namespace vantrel {
namespace {

// True only for whole numbers from 1 to 1440: NaN and infinities fail isfinite, 12.5 fails the
// floor test, and 0 or 1441 fail the range.
bool wholeMinutesOfADay(double minutes) {
  return std::isfinite(minutes) && std::floor(minutes) == minutes && minutes >= 1 &&
         minutes <= 1440;
}

// The refusal is thrown as soon as one row fails, before any later rule runs, so the order of the
// calls in checkRows decides which message the user sees.
template <typename Test>
void refuseAny(const std::vector<AttendanceRowInput>& rows, Test test, std::string_view message) {
  if (std::any_of(rows.begin(), rows.end(), test)) refuseSchoolLife(message);
}

void checkRows(std::string_view date, const std::vector<AttendanceRowInput>& rows) {
  if (!isIsoDate(date)) refuseSchoolLife(kInvalidAttendanceDate);
  refuseAny(
      rows, [](const AttendanceRowInput& row) { return !isAttendanceKind(row.kind); },
      kInvalidAttendanceKind);
  refuseAny(
      rows,
      [](const AttendanceRowInput& row) { return !isJustificationStatus(row.justificationStatus); },
      kInvalidJustification);
  // For example, an absence with a duration of 10 and a lateness with no duration give
  // kInvalidLatenessDuration, because this rule runs over every row before the next one.
  refuseAny(
      rows,
      [](const AttendanceRowInput& row) {
        // A missing duration on a lateness fails the same way as 0 or 2.5.
        return row.kind == kLateness &&
               (!row.durationMinutes || !wholeMinutesOfADay(*row.durationMinutes));
      },
      kInvalidLatenessDuration);
  refuseAny(
      rows,
      [](const AttendanceRowInput& row) {
        // Only a lateness may carry a duration, so the screen must drop it when the kind changes,
        // as withKind does.
        return row.kind != kLateness && row.durationMinutes.has_value();
      },
      kDurationOnlyForLateness);
  // The reason is trimmed before it is counted, so surrounding spaces never count toward the 500.
  refuseAny(
      rows, [](const AttendanceRowInput& row) { return characterCount(trimmed(row.reason)) > 500; },
      kAttendanceReasonTooLong);
}

// The row's enrollment: an active one of the school's year, in a class of the post's sections.
EnrollmentRecord enrollmentOf(const ReadView& view, std::string_view schoolId,
                              std::string_view yearId, const AttendanceRowInput& row,
                              const std::optional<ActivePostContext>& acting) {
  // A missing record, a record of another school, a wrong year and an inactive status all give the
  // same not_found refusal.
  const RecordPtr record = view.record(kEnrollmentRecord, trimmed(row.enrollmentId));
  if (!record || !inSchool(*record, schoolId)) refuseSchoolLife(kEnrollmentNotFound, "not_found");
  EnrollmentRecord enrollment = readEnrollment(*record);
  if (enrollment.schoolYearId != yearId || enrollment.status != "active") {
    refuseSchoolLife(kEnrollmentNotFound, "not_found");
  }
  // Only a post limited to sections is checked. A class's section is its gradingProfileId; a
  // missing class gives "", which fails unless the list holds an empty id.
  if (acting && acting->sectionIds) {
    const RecordPtr klass = view.record(kClassRecord, enrollment.classId);
    const std::string section = klass ? readClass(*klass).gradingProfileId : "";
    const std::vector<std::string>& sections = *acting->sectionIds;
    if (std::find(sections.begin(), sections.end(), section) == sections.end()) {
      refuseSchoolLife(kOutsideSections, "outside_scope");
    }
  }
  return enrollment;
}

// A blank text is stored as JSON null, never as "".
Json nullIfBlank(const std::string& text) {
  return text.empty() ? Json(nullptr) : Json(text);
}

}  // namespace

std::vector<RecordChange> planAttendanceSheetSave(const ReadView& view, std::string_view schoolId,
                                                  std::string_view yearId, std::string_view date,
                                                  const std::vector<AttendanceRowInput>& rows,
                                                  const std::optional<ActivePostContext>& acting,
                                                  std::string_view nowIso, RandomSource& random) {
  // The permission comes first, then every field rule, then every enrollment, so any failure stops
  // the save before a single change is planned.
  requirePermission(acting, kAttendanceWrite);
  checkRows(date, rows);

  // One change per pupil, the last row given for him winning.
  std::map<std::string, std::pair<EnrollmentRecord, const AttendanceRowInput*>> byStudent;
  // The map is sorted by id, so `order` keeps the order in which each pupil first appeared.
  // insert_or_assign replaces the row but not its place: rows A, B, A give A (from its second
  // row), then B.
  std::vector<std::string> order;
  for (const AttendanceRowInput& row : rows) {
    // Every row's enrollment is checked, even a row that a later one replaces, so a bad duplicate
    // still refuses the whole sheet.
    EnrollmentRecord enrollment = enrollmentOf(view, schoolId, yearId, row, acting);
    const std::string student = enrollment.studentId;
    const auto [slot, added] = byStudent.insert_or_assign(student, std::pair{enrollment, &row});
    if (added) order.push_back(student);
  }

  const std::shared_ptr<const AttendanceEventIndex> events = attendanceEventIndex(view, yearId);
  std::vector<RecordChange> changes;
  for (const std::string& student : order) {
    const auto& [enrollment, row] = byStudent.at(student);
    // The entry is the one the index counts for that pupil and day, never the row's `id`, so a
    // stale id sent by the screen cannot pick the record.
    const AttendanceEventRecord* existing = events->find(date, student);
    // Without an active entry there is nothing to clear. With one, its stored data is kept and
    // only `status` and `deletedAt` change, so the record stays but every reader skips it.
    if (row->kind == kNotRecorded) {
      if (!existing) continue;
      Json cleared = storedDataOf(view.record(kAttendanceEventRecord, existing->id));
      writeField(cleared, "status", "archived");
      writeField(cleared, "deletedAt", std::string(nowIso));
      changes.push_back(upsertRecord(kAttendanceEventRecord, existing->id, std::move(cleared)));
      continue;
    }
    // An existing entry is rewritten from its stored data, which keeps any field the sheet does
    // not set; otherwise a fresh UUID names a record built from an empty object.
    const std::string id = existing ? existing->id : newUuid(random);
    Json data = existing ? storedDataOf(view.record(kAttendanceEventRecord, id)) : Json::object();
    writeField(data, "id", id);
    writeField(data, "schoolId", std::string(schoolId));
    writeField(data, "schoolYearId", std::string(yearId));
    // The pupil, enrollment and class come from the checked enrollment, not from the row's own
    // studentId or classId.
    writeField(data, "studentId", enrollment.studentId);
    writeField(data, "enrollmentId", enrollment.id);
    writeField(data, "classId", enrollment.classId);
    writeField(data, "occurredOn", std::string(date));
    writeField(data, "kind", row->kind);
    // checkRows admitted only whole durations on a lateness, so the cast loses nothing. Other
    // kinds store null, which clears any duration the entry had before.
    writeField(
        data, "durationMinutes",
        row->kind == kLateness ? Json(static_cast<int64_t>(*row->durationMinutes)) : Json(nullptr));
    writeField(data, "reason", nullIfBlank(trimmed(row->reason)));
    writeField(data, "justificationStatus", row->justificationStatus);
    changes.push_back(upsertRecord(kAttendanceEventRecord, id, std::move(data)));
  }
  return changes;
}

void saveAttendanceSheet(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                         std::string_view yearId, std::string_view date,
                         const std::vector<AttendanceRowInput>& rows, std::string_view nowIso,
                         RandomSource& random) {
  const std::string schoolId = openSchoolOf(store);
  const std::vector<RecordChange> changes = planAttendanceSheetSave(
      store.readView(), schoolId, yearId, date, rows, acting, nowIso, random);
  // The plan is empty when, for example, every row is "not_recorded" for a pupil without an entry;
  // nothing is then written and no "attendance" change is raised.
  if (!changes.empty()) store.mutate(changes, "attendance");
}

}  // namespace vantrel
