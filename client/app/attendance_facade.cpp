/*
 * Serves the attendance and discipline screens. Each read hands the workspace's read view to an
 * attendance function, together with the open school, the work context's year, today's date and
 * the active post. Saves are given the workspace itself, along with the post, year, current time
 * and random source. The private helpers are recomputed on every call, so a change of school, year
 * or clock shows in the next operation.
 */
#include "attendance_facade.h"

#include "classes/record_writes.h"
#include "session/account_session.h"
#include "shell/work_context_store.h"
#include "students/student_changes.h"
#include "support/clock.h"
#include "sync/workspace_store.h"

namespace vantrel {

std::string AttendanceFacade::openSchoolId() const {
  return openSchoolOf(parts_.workspace);
}

std::string AttendanceFacade::yearId() const {
  const SchoolContext context = parts_.workContext.schoolContext();
  // Without a year in the work context, the functions below receive an empty year id.
  return context.year ? context.year->id : "";
}

std::string AttendanceFacade::today() const {
  // Today is taken from the clock's current milliseconds by studentDatesAt.
  return studentDatesAt(parts_.clock.nowMillis()).today;
}

AttendanceSheet AttendanceFacade::sheet(const AttendanceSheetQuery& query) {
  // Computed in its own statement so the open-school check runs before the read view is taken. The
  // order in which function arguments are evaluated is unspecified.
  const std::string schoolId = openSchoolId();
  return getAttendanceSheet(parts_.workspace.readView(), schoolId, yearId(), query, today(),
                            parts_.session.activePost());
}

void AttendanceFacade::saveSheet(const std::string& date,
                                 const std::vector<AttendanceRowInput>& rows) {
  // The save receives no school id; it works from the active post and the year.
  saveAttendanceSheet(parts_.workspace, parts_.session.activePost(), yearId(), date, rows,
                      isoNow(parts_.clock), parts_.random);
}

ClassAttendanceMonth AttendanceFacade::classMonth(const std::string& classId,
                                                  const std::string& month) {
  const std::string schoolId = openSchoolId();
  return classAttendanceMonth(parts_.workspace.readView(), schoolId, yearId(), classId, month,
                              today(), parts_.session.activePost());
}

AttendanceRate AttendanceFacade::classRate(const std::string& classId) {
  const std::string schoolId = openSchoolId();
  return classAttendanceRate(parts_.workspace.readView(), schoolId, yearId(), classId,
                             parts_.session.activePost());
}

std::optional<AttendanceRate> AttendanceFacade::studentFileRate(const std::string& studentId) {
  const std::optional<ActivePostContext> post = parts_.session.activePost();
  // Without attendance.read this returns none instead of raising, so the pupil's file simply shows
  // no rate.
  if (!isPermissionAllowed(post, kAttendanceRead)) return std::nullopt;
  return studentAttendanceRate(parts_.workspace.readView(), yearId(), studentId, post);
}

std::optional<AttendanceRate> AttendanceFacade::classFileRate(const std::string& classId) {
  // Same check as for a pupil. classRate then reads the rate with the same active post.
  if (!isPermissionAllowed(parts_.session.activePost(), kAttendanceRead)) return std::nullopt;
  return classRate(classId);
}

std::optional<StudentLifeFile> AttendanceFacade::studentFile(const std::string& studentId) {
  const std::string schoolId = openSchoolId();
  return getStudentLifeFile(parts_.workspace.readView(), schoolId, yearId(), studentId,
                            parts_.session.activePost());
}

DisciplineRegister AttendanceFacade::disciplineRegister(const DisciplineRegisterQuery& query) {
  const std::string schoolId = openSchoolId();
  return getDisciplineRegister(parts_.workspace.readView(), schoolId, yearId(), query,
                               parts_.session.activePost());
}

DisciplineForm AttendanceFacade::disciplineForm(const std::string& eventId) {
  const std::string schoolId = openSchoolId();
  // Qualified with vantrel:: so the call reaches the free function rather than this member of the
  // same name.
  return vantrel::disciplineForm(parts_.workspace.readView(), schoolId, yearId(), eventId, today(),
                                 parts_.session.activePost());
}

std::string AttendanceFacade::saveDisciplineEvent(const DisciplineEventInput& input) {
  // Qualified for the same reason as disciplineForm above.
  return vantrel::saveDisciplineEvent(parts_.workspace, parts_.session.activePost(), yearId(),
                                      input, parts_.random);
}

}  // namespace vantrel
