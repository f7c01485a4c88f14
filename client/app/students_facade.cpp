/*
 * Passes the open school, the work context's year, the active post, the clock's dates and the
 * random source to the students domain functions. Reads check their right here before reading.
 * Writes hand the post to the domain call without a check in this class.
 */
#include "students_facade.h"

#include "access/guards.h"
#include "classes/record_writes.h"
#include "session/account_session.h"
#include "shell/work_context_store.h"
#include "support/clock.h"
#include "sync/workspace_store.h"

namespace vantrel {

std::string StudentsFacade::openSchoolId() const {
  return openSchoolOf(parts_.workspace);
}

// Empty when the work context has no year.
std::string StudentsFacade::yearId() const {
  const SchoolContext context = parts_.workContext.schoolContext();
  return context.year ? context.year->id : "";
}

// Taken from the clock on each call.
StudentDates StudentsFacade::dates() const {
  return studentDatesAt(parts_.clock.nowMillis());
}

StudentFormOptions StudentsFacade::formOptions(const std::string& classId) {
  return studentFormOptions(parts_.workspace.readView(), openSchoolId(), yearId(), classId,
                            dates().today);
}

std::string StudentsFacade::create(const StudentForm& form) {
  return createStudent(parts_.workspace, parts_.session.activePost(), yearId(), form, dates(),
                       parts_.random);
}

StudentForm StudentsFacade::formData(const std::string& studentId) {
  // The permission is checked before openSchoolId is evaluated, so a post lacking students.read
  // gets the guard's message even with no school open.
  requirePermission(parts_.session.activePost(), kStudentsRead);
  return studentFormData(parts_.workspace.readView(), openSchoolId(), studentId);
}

void StudentsFacade::saveProfile(const StudentForm& form) {
  saveRemoteStudentProfile(parts_.workspace, parts_.session.activePost(), form);
}

void StudentsFacade::savePhoto(const std::string& studentId, const StudentPhoto& photo) {
  saveRemoteStudentPhoto(parts_.workspace, parts_.session.activePost(), studentId, photo);
}

std::optional<StudentWorkspace> StudentsFacade::workspace(const std::string& studentId) {
  // The post is read once and used for both the guard and the query.
  const std::optional<ActivePostContext> post = parts_.session.activePost();
  requirePermission(post, kStudentsRead);
  const SchoolContext context = parts_.workContext.schoolContext();
  return getRemoteStudentWorkspace(parts_.workspace.readView(), openSchoolId(), studentId,
                                   context.year ? context.year->id : "",
                                   context.period ? context.period->id : "", post);
}

std::string StudentsFacade::assignClass(const std::string& studentId, const std::string& classId,
                                        const std::string& enrolledOn, ClassChangeOrigin origin) {
  // Only a blank date from the class file becomes today. A blank date from another origin is
  // passed on blank.
  const std::string date =
      enrolledOn.empty() && origin == ClassChangeOrigin::kClassFile ? dates().today : enrolledOn;
  return assignRemoteStudentToClass(parts_.workspace, parts_.session.activePost(), yearId(),
                                    studentId, classId, date, origin, parts_.random);
}

void StudentsFacade::changeEnrollmentType(const std::string& studentId,
                                          const std::string& enrollmentType) {
  changeRemoteStudentEnrollmentType(parts_.workspace, parts_.session.activePost(), yearId(),
                                    studentId, enrollmentType, parts_.random);
}

void StudentsFacade::withdrawEnrollment(const std::string& enrollmentId, const std::string& endedOn,
                                        const std::string& reason) {
  withdrawRemoteEnrollment(parts_.workspace, parts_.session.activePost(), enrollmentId, endedOn,
                           reason, dates());
}

void StudentsFacade::archive(const std::vector<std::string>& studentIds) {
  archiveRemoteStudents(parts_.workspace, parts_.session.activePost(), studentIds);
}

DeletionSummary StudentsFacade::deletePermanently(const std::vector<std::string>& studentIds) {
  // Called only for its raise, so the no-school error comes before the Direction check.
  openSchoolId();
  requireDirection(parts_.session.activePost());
  return deleteRemoteStudents(parts_.workspace, parts_.session.activePost(), studentIds);
}

std::vector<ClassChoice> StudentsFacade::classChoices() {
  // Qualified so that the namespace function is called rather than this member of the same name.
  return vantrel::classChoices(parts_.workspace.readView(), openSchoolId(), yearId());
}

}  // namespace vantrel
