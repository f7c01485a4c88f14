/*
 * Derives attendance summaries from the year's attendance index: a pupil's file, a class's month
 * grid, and the rates of a pupil or a class. AttendanceTally is the accumulator they share, and
 * its rate counts presences and latenesses as attended out of the events recorded. Each reader
 * checks its permission, narrows the pupils through schoolLifeSelection where a post's sections
 * matter, then walks the index by pupil or by day.
 */
#include "attendance/attendance_summary.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "access/guards.h"
#include "attendance/school_life_selection.h"
#include "classes/class_records.h"
#include "support/calendar_date.h"
#include "support/text.h"
#include "support/user_error.h"

namespace vantrel {
namespace {

bool mayRead(const std::optional<ActivePostContext>& acting, std::string_view permission) {
  return isPermissionAllowed(acting, permission);
}

// Every day of the month "yyyy-mm"; none when the text is not a month.
std::vector<std::string> daysOf(std::string_view month) {
  std::vector<std::string> days;
  // Only text of exactly seven characters is tried; parsing its first day with "-01" added rejects
  // any other text.
  if (month.size() != 7) return days;
  const std::optional<std::chrono::sys_days> first = parseIsoDate(std::string(month) + "-01");
  if (!first) return days;
  const std::chrono::year_month_day start(*first);
  // The walk goes forward one day at a time until the month changes, so February has 28 or 29 days
  // as the calendar gives.
  for (std::chrono::sys_days day = *first;; day += std::chrono::days(1)) {
    const std::chrono::year_month_day current(day);
    if (current.month() != start.month()) break;
    days.push_back(formatIsoDate(day));
  }
  return days;
}

}  // namespace

// Each kind is tested on its own, so an unknown stored kind adds nothing. A missing or negative
// lateness duration adds 0 minutes. Justifications are counted only for absences and latenesses.
void AttendanceTally::add(const AttendanceEventRecord& event) {
  if (event.kind == kPresence) ++present;
  if (event.kind == kAbsence) ++absent;
  if (event.kind == kLateness) {
    ++late;
    totalLateMinutes +=
        static_cast<size_t>(std::max<int64_t>(0, event.durationMinutes.value_or(0)));
  }
  if (event.kind == kAbsence || event.kind == kLateness) {
    if (event.justificationStatus == "unjustified") ++unjustified;
    if (event.justificationStatus == "pending") ++pending;
  }
}

std::optional<int> AttendanceTally::ratePercent() const {
  // With nothing recorded there is no rate, rather than 0%. Otherwise the value is rounded half
  // away from zero: present + late = 1 with recorded() = 8 gives 12.5, which becomes 13.
  if (recorded() == 0) return std::nullopt;
  return static_cast<int>(
      std::lround(100.0 * static_cast<double>(present + late) / static_cast<double>(recorded())));
}

std::string attendanceRateText(const std::optional<int>& percent, std::string_view none) {
  // The non-breaking space keeps the number and the % sign together; callers choose the text
  // `none` shows when there is no rate.
  return percent ? std::to_string(*percent) + "\u00a0%" : std::string(none);
}

std::optional<StudentLifeFile> getStudentLifeFile(const ReadView& view, std::string_view schoolId,
                                                  std::string_view yearId,
                                                  std::string_view studentId,
                                                  const std::optional<ActivePostContext>& acting) {
  StudentLifeFile file;
  file.showsAttendance = mayRead(acting, kAttendanceRead);
  file.showsDiscipline = mayRead(acting, kDisciplineRead);
  // Either read right opens the file, and each part appears only under its own right; without
  // attendance.read, requirePermission throws unless discipline.read is allowed.
  if (!file.showsAttendance) requirePermission(acting, kDisciplineRead);
  file.studentId = trimmed(studentId);
  const RecordPtr student = view.record(kStudentRecord, file.studentId);
  // An unknown pupil, or one of another school, gives no file rather than an error.
  if (!student || !inSchool(*student, schoolId)) return std::nullopt;
  const SchoolLifeSelection selection = schoolLifeSelection(view, schoolId, yearId, "", acting);
  const auto pupil = std::find_if(
      selection.pupils.begin(), selection.pupils.end(),
      [&file](const SchoolLifePupil& candidate) { return candidate.id == file.studentId; });
  // Only a post limited to sections is refused a pupil outside its selection; an unlimited post
  // still sees his attendance, but his incidents need him in the selection.
  if (acting && acting->sectionIds && pupil == selection.pupils.end()) return std::nullopt;

  if (file.showsAttendance) {
    const std::shared_ptr<const AttendanceEventIndex> index = attendanceEventIndex(view, yearId);
    for (const AttendanceEventIndex::Event& counted : index->ofStudent(file.studentId)) {
      const AttendanceEventRecord& event = *counted;
      file.tally.add(event);
      // Presences count toward the rate but are not listed.
      if (event.kind == kPresence) continue;
      file.entries.push_back({.id = event.id,
                              .occurredOn = event.occurredOn,
                              .kind = event.kind,
                              .kindLabel = attendanceKindLabel(event.kind),
                              .durationMinutes = event.durationMinutes,
                              .justificationStatus = event.justificationStatus,
                              .justificationLabel = justificationLabel(event.justificationStatus),
                              .reason = event.reason});
    }
    // ofStudent is in date order, so reversing it lists the latest entry first.
    std::reverse(file.entries.begin(), file.entries.end());
  }
  file.ratePercent = file.tally.ratePercent();
  file.rateText = attendanceRateText(file.ratePercent, "Non calculée");

  if (file.showsDiscipline && pupil != selection.pupils.end()) {
    // Incidents come from the whole discipline register filtered to this pupil, so they keep its
    // order and its limits.
    const DisciplineRegister incidents = getDisciplineRegister(view, schoolId, yearId, {}, acting);
    for (const DisciplineRow& row : incidents.rows) {
      if (row.studentId == file.studentId) file.incidents.push_back(row);
    }
  }
  file.incidentCountText = countText(file.incidents.size(), "incident", "incidents");
  // Presences are not entries, so a pupil with only presences still gets this message.
  if (file.entries.empty() && file.incidents.empty()) {
    file.emptyText = "Aucune absence ni aucun manquement cette année.";
  }
  return file;
}

ClassAttendanceMonth classAttendanceMonth(const ReadView& view, std::string_view schoolId,
                                          std::string_view yearId, std::string_view classId,
                                          std::string_view month, std::string_view today,
                                          const std::optional<ActivePostContext>& acting) {
  requirePermission(acting, kAttendanceRead);
  ClassAttendanceMonth result;
  result.classId = trimmed(classId);
  SchoolLifeSelection selection =
      schoolLifeSelection(view, schoolId, yearId, result.classId, acting);
  const auto klass = std::find_if(
      selection.classes.begin(), selection.classes.end(),
      [&result](const SchoolLifeClass& candidate) { return candidate.id == result.classId; });
  // An empty class id and a class outside the selection both give "Classe introuvable.".
  if (result.classId.empty() || klass == selection.classes.end()) {
    throw UserError("Classe introuvable.", "not_found");
  }
  result.className = klass->label;
  result.days = daysOf(month);
  result.month = std::string(month);
  // A month that is not "yyyy-mm" falls back to today's month, the first seven characters of
  // `today`.
  if (result.days.empty()) {
    result.month = std::string(today.substr(0, 7));
    result.days = daysOf(result.month);
  }

  const std::shared_ptr<const AttendanceEventIndex> index = attendanceEventIndex(view, yearId);
  for (SchoolLifePupil& pupil : selection.pupils) {
    ClassMonthRow row{.enrollmentId = std::move(pupil.enrollmentId),
                      .studentId = std::move(pupil.id),
                      .fullName = std::move(pupil.fullName),
                      .matricule = std::move(pupil.matricule)};
    row.kinds.reserve(result.days.size());
    for (const std::string& day : result.days) {
      // Each cell is the counted event of that day, or "not_recorded". The lookup is by pupil and
      // day only, so an event written under another class also shows and counts here.
      const AttendanceEventRecord* event = index->find(day, row.studentId);
      row.kinds.push_back(event ? event->kind : std::string(kNotRecorded));
      if (!event) continue;
      row.tally.add(*event);
      result.tally.add(*event);
    }
    // A pupil's row with no rate says "Non calculée", and the class total says "Non disponible".
    row.rateText = attendanceRateText(row.tally.ratePercent(), "Non calculée");
    result.rows.push_back(std::move(row));
  }
  result.ratePercent = result.tally.ratePercent();
  result.rateText = attendanceRateText(result.ratePercent, "Non disponible");
  return result;
}

AttendanceRate studentAttendanceRate(const ReadView& view, std::string_view yearId,
                                     std::string_view studentId,
                                     const std::optional<ActivePostContext>& acting) {
  requirePermission(acting, kAttendanceRead);
  AttendanceTally tally;
  for (const AttendanceEventIndex::Event& event :
       attendanceEventIndex(view, yearId)->ofStudent(trimmed(studentId))) {
    tally.add(*event);
  }
  AttendanceRate rate{.percent = tally.ratePercent()};
  rate.text = attendanceRateText(rate.percent, "Non calculée");
  return rate;
}

AttendanceRate classAttendanceRate(const ReadView& view, std::string_view schoolId,
                                   std::string_view yearId, std::string_view classId,
                                   const std::optional<ActivePostContext>& acting) {
  requirePermission(acting, kAttendanceRead);
  const std::string chosen = trimmed(classId);
  const SchoolLifeSelection selection = schoolLifeSelection(view, schoolId, yearId, chosen, acting);
  const std::shared_ptr<const AttendanceEventIndex> index = attendanceEventIndex(view, yearId);
  AttendanceTally tally;
  // An empty class id gives no rate rather than a rate for the whole school. Only events written
  // under this class count, so a pupil's events from a former class are left out.
  if (!chosen.empty()) {
    for (const SchoolLifePupil& pupil : selection.pupils) {
      for (const AttendanceEventIndex::Event& event : index->ofStudent(pupil.id)) {
        if (event->classId == chosen) tally.add(*event);
      }
    }
  }
  AttendanceRate rate{.percent = tally.ratePercent()};
  rate.text = attendanceRateText(rate.percent, "Non disponible");
  return rate;
}

}  // namespace vantrel
