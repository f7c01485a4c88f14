#pragma once
// The teaching area of the open school, for the teacher, subject and course screens and the
// school timetable: forms, files and every change (teaching/ holds the rules). Everything is
// read in the work context's year; a new course is created in it.

#include <optional>
#include <string>
#include <string_view>

#include "teaching/course_changes.h"
#include "teaching/course_forms.h"
#include "teaching/course_workspace.h"
#include "teaching/school_schedule.h"
#include "teaching/subject_list.h"
#include "teaching/subjects.h"
#include "teaching/teacher_forms.h"
#include "teaching/teacher_workspace.h"

namespace vantrel {

class AccountSession;
class Clock;
class RandomSource;
class WorkContextStore;
class WorkspaceStore;

struct TeachingFacadeParts {
  AccountSession& session;
  WorkspaceStore& workspace;
  WorkContextStore& workContext;
  const Clock& clock;
  RandomSource& random;
};

// Each operation raises UserError "Aucun établissement n’est ouvert." when no school is open,
// and the guard's message when the active post lacks the screen's permission (teachers.read
// for the teacher screens, subjects.read for the subject and course screens, classes.read for
// the timetable).
class TeachingFacade {
 public:
  explicit TeachingFacade(TeachingFacadeParts parts) : parts_(parts) {}

  // The teacher form of a stored teacher, or the blank form without id.
  TeacherForm teacherForm(const std::string& teacherId);
  std::string saveTeacher(const TeacherForm& form);  // returns the teacher's id
  void archiveTeacher(const std::string& teacherId, const std::string& reason);
  // Nothing for an unknown or archived teacher.
  std::optional<TeacherFile> teacherFile(const std::string& teacherId);

  SubjectForm subjectForm(const std::string& subjectId);
  std::string saveSubject(const SubjectForm& form);
  void archiveSubject(const std::string& subjectId);
  std::optional<SubjectDetail> subjectDetail(const std::string& subjectId);

  CourseForm courseForm(const std::string& courseId);
  CourseOptions courseOptions();
  std::string saveCourse(const CourseForm& form);
  BulkCourseResult createCourses(const BulkCourseRequest& request);
  void archiveCourse(const std::string& courseId);
  // The period consulted is `periodId` when given, else the work context's period, as the
  // course file's rule applies it.
  std::optional<CourseFile> courseFile(const std::string& courseId,
                                       const std::optional<std::string>& periodId);

  SchoolSchedule schedule(const ScheduleQuery& query);

 private:
  std::string openSchoolId() const;
  std::string yearId() const;  // the work context's year, "" when there is none
  void requireRead(std::string_view permission) const;

  TeachingFacadeParts parts_;
};

}  // namespace vantrel
