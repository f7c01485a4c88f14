#pragma once
// School life of the open school, in the work context's year: the day's attendance sheet and
// its save, a class's month and attendance rate, the incident register, form and save, and a
// pupil's year (client/domain/attendance holds the rules).

#include <optional>
#include <string>
#include <vector>

#include "attendance/attendance_save.h"
#include "attendance/attendance_sheet.h"
#include "attendance/attendance_summary.h"
#include "attendance/discipline_register.h"
#include "attendance/discipline_save.h"

namespace vantrel {

class AccountSession;
class Clock;
class RandomSource;
class WorkContextStore;
class WorkspaceStore;

struct AttendanceFacadeParts {
  AccountSession& session;
  WorkspaceStore& workspace;
  WorkContextStore& workContext;
  const Clock& clock;
  RandomSource& random;
};

// Each operation raises UserError "Aucun établissement n’est ouvert." when no school is open,
// and the guard's message when the active post lacks the right it needs. "Today" is the
// clock's day in UTC.
class AttendanceFacade {
 public:
  explicit AttendanceFacade(AttendanceFacadeParts parts) : parts_(parts) {}

  // attendance.read.
  AttendanceSheet sheet(const AttendanceSheetQuery& query);
  // attendance.write: every row of the sheet in one batch.
  void saveSheet(const std::string& date, const std::vector<AttendanceRowInput>& rows);
  // attendance.read; `month` "yyyy-mm", else this month.
  ClassAttendanceMonth classMonth(const std::string& classId, const std::string& month);
  AttendanceRate classRate(const std::string& classId);
  // The "Présence" of the pupil's and the class's files: none for a post without
  // attendance.read, whose files show no rate.
  std::optional<AttendanceRate> studentFileRate(const std::string& studentId);
  std::optional<AttendanceRate> classFileRate(const std::string& classId);
  // attendance.read or discipline.read; none for a pupil the post does not see.
  std::optional<StudentLifeFile> studentFile(const std::string& studentId);

  // discipline.read.
  DisciplineRegister disciplineRegister(const DisciplineRegisterQuery& query);
  // discipline.read; "" for a new incident.
  DisciplineForm disciplineForm(const std::string& eventId);
  // discipline.write; returns the incident's id.
  std::string saveDisciplineEvent(const DisciplineEventInput& input);

 private:
  std::string openSchoolId() const;
  std::string yearId() const;
  std::string today() const;

  AttendanceFacadeParts parts_;
};

}  // namespace vantrel
