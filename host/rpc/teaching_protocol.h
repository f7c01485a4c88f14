#pragma once
// The teaching area's methods on the wire: teachers.*, subjects.*, courses.* and
// schedule.sessions (the table in host/README.md). The forms read as the teaching forms say
// (teacherFormFromJson, subjectFormFromJson, courseFormFromJson, bulkCourseRequestFromJson).

#include <cstdint>
#include <optional>
#include <string>

#include "rpc/rpc_binder.h"
#include "teaching_facade.h"

namespace vantrel {

// teachers.formData, teachers.workspace: {teacherId}, optional for the form.
struct TeacherParams {
  std::string teacherId;
};
void fromJson(const Json& json, TeacherParams& params);

// teachers.save: {form}.
struct TeacherFormParams {
  TeacherForm form;
};
void fromJson(const Json& json, TeacherFormParams& params);

// teachers.archive: {teacherId, reason}.
struct TeacherArchiveParams {
  std::string teacherId;
  std::string reason;
};
void fromJson(const Json& json, TeacherArchiveParams& params);

// subjects.formData, subjects.archive, subjects.detail: {subjectId}, optional for the form.
struct SubjectParams {
  std::string subjectId;
};
void fromJson(const Json& json, SubjectParams& params);

// subjects.save: {form}.
struct SubjectFormParams {
  SubjectForm form;
};
void fromJson(const Json& json, SubjectFormParams& params);

// courses.formData, courses.archive: {courseId}, optional for the form.
struct CourseParams {
  std::string courseId;
};
void fromJson(const Json& json, CourseParams& params);

// courses.save: {form}.
struct CourseFormParams {
  CourseForm form;
};
void fromJson(const Json& json, CourseFormParams& params);

// courses.bulkCreate: {subjectId, teacherId, coefficient, weeklyMinutes, classIds}.
void fromJson(const Json& json, BulkCourseRequest& request);

// courses.workspace: {courseId, periodId?}.
struct CourseFileParams {
  std::string courseId;
  std::optional<std::string> periodId;
};
void fromJson(const Json& json, CourseFileParams& params);

// schedule.sessions: {search?, classId?, weekday?}; weekday 1 … 7, or 0, "" or null for every
// day.
void fromJson(const Json& json, ScheduleQuery& query);

}  // namespace vantrel
