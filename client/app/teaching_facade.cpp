/*
 * Forwards teacher, subject, course and schedule operations to the teaching domain. The school id
 * comes from teachingSchoolId and the year from the work context. Reads go through requireRead
 * with their own permission before querying. Saves and archives pass the active post, and the
 * random source where ids are needed, to the domain calls.
 */
#include "teaching_facade.h"

#include "access/guards.h"
#include "session/account_session.h"
#include "shell/work_context_store.h"
#include "support/user_error.h"
#include "sync/workspace_store.h"
#include "teaching/teacher_changes.h"
#include "teaching/teaching_records.h"

namespace vantrel {

std::string TeachingFacade::openSchoolId() const {
  return teachingSchoolId(parts_.workspace);
}

std::string TeachingFacade::yearId() const {
  const SchoolContext context = parts_.workContext.schoolContext();
  return context.year ? context.year->id : "";
}

// openSchoolId is called for its raise only, so the no-school error comes before the permission
// error.
void TeachingFacade::requireRead(std::string_view permission) const {
  openSchoolId();
  requirePermission(parts_.session.activePost(), permission);
}

TeacherForm TeachingFacade::teacherForm(const std::string& teacherId) {
  requireRead(kTeachersRead);
  return teacherFormData(parts_.workspace.readView(), openSchoolId(), teacherId);
}

std::string TeachingFacade::saveTeacher(const TeacherForm& form) {
  return saveRemoteTeacher(parts_.workspace, parts_.session.activePost(), form, parts_.random);
}

void TeachingFacade::archiveTeacher(const std::string& teacherId, const std::string& reason) {
  archiveRemoteTeacher(parts_.workspace, parts_.session.activePost(), teacherId, reason);
}

std::optional<TeacherFile> TeachingFacade::teacherFile(const std::string& teacherId) {
  requireRead(kTeachersRead);
  // Takes the year and the clock rather than the school id.
  return vantrel::teacherFile(parts_.workspace.readView(), yearId(), teacherId, parts_.clock);
}

SubjectForm TeachingFacade::subjectForm(const std::string& subjectId) {
  requireRead(kSubjectsRead);
  return subjectFormData(parts_.workspace.readView(), openSchoolId(), subjectId);
}

std::string TeachingFacade::saveSubject(const SubjectForm& form) {
  return saveRemoteSubject(parts_.workspace, parts_.session.activePost(), form, parts_.random);
}

void TeachingFacade::archiveSubject(const std::string& subjectId) {
  archiveRemoteSubject(parts_.workspace, parts_.session.activePost(), subjectId);
}

std::optional<SubjectDetail> TeachingFacade::subjectDetail(const std::string& subjectId) {
  requireRead(kSubjectsRead);
  return vantrel::subjectDetail(parts_.workspace.readView(), yearId(), subjectId);
}

CourseForm TeachingFacade::courseForm(const std::string& courseId) {
  requireRead(kSubjectsRead);
  return courseFormData(parts_.workspace.readView(), openSchoolId(), yearId(), courseId);
}

CourseOptions TeachingFacade::courseOptions() {
  requireRead(kSubjectsRead);
  // Reads only the view, with no school or year passed.
  return vantrel::courseOptions(parts_.workspace.readView());
}

std::string TeachingFacade::saveCourse(const CourseForm& form) {
  return saveRemoteCourse(parts_.workspace, parts_.session.activePost(), yearId(), form,
                          parts_.random);
}

BulkCourseResult TeachingFacade::createCourses(const BulkCourseRequest& request) {
  return createRemoteCourses(parts_.workspace, parts_.session.activePost(), yearId(), request,
                             parts_.random);
}

void TeachingFacade::archiveCourse(const std::string& courseId) {
  archiveRemoteCourse(parts_.workspace, parts_.session.activePost(), courseId);
}

std::optional<CourseFile> TeachingFacade::courseFile(const std::string& courseId,
                                                     const std::optional<std::string>& periodId) {
  requireRead(kSubjectsRead);
  // An explicit non-empty period wins. A missing or blank one falls back to the work context's
  // period, else stays empty.
  std::string period = periodId.value_or("");
  if (period.empty()) {
    const SchoolContext context = parts_.workContext.schoolContext();
    if (context.period) period = context.period->id;
  }
  return vantrel::courseFile(parts_.workspace.readView(), courseId, yearId(), period);
}

SchoolSchedule TeachingFacade::schedule(const ScheduleQuery& query) {
  // Checked against schedule.read, unlike the other reads here.
  requireRead(kScheduleRead);
  return schoolSchedule(parts_.workspace.readView(), yearId(), query);
}

}  // namespace vantrel
