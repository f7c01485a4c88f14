#pragma once
// The pupils' methods on the wire: students.* (the table in host/README.md). Forms read as
// student_forms.h says (studentFormFromJson); files and rows are written by the students
// area's toJson.

#include <string>
#include <vector>

#include "rpc/rpc_binder.h"
#include "students_facade.h"

namespace vantrel {

// students.formOptions: {classId ("")}, the class to preselect.
struct StudentFormOptionsParams {
  std::string classId;
};
void fromJson(const Json& json, StudentFormOptionsParams& params);

// students.create and students.saveProfile: {form}. A photo whose bytes cannot be read is
// invalid params.
struct StudentFormParams {
  StudentForm form;
};
void fromJson(const Json& json, StudentFormParams& params);

// students.formData, students.workspace: {studentId}.
struct StudentParams {
  std::string studentId;
};
void fromJson(const Json& json, StudentParams& params);

// students.savePhoto: {studentId, fileName (""), mediaType ("image/jpeg"), dataUrl or base64}.
struct StudentPhotoParams {
  std::string studentId;
  StudentPhoto photo;
};
void fromJson(const Json& json, StudentPhotoParams& params);

// students.assignClass: {studentId, classId, enrolledOn (""), from: "student" (default) or
// "class"}.
struct StudentClassParams {
  std::string studentId;
  std::string classId;
  std::string enrolledOn;
  ClassChangeOrigin origin = ClassChangeOrigin::kStudentFile;
};
void fromJson(const Json& json, StudentClassParams& params);

// students.changeEnrollmentType: {studentId, enrollmentType}.
struct EnrollmentTypeParams {
  std::string studentId;
  std::string enrollmentType;
};
void fromJson(const Json& json, EnrollmentTypeParams& params);

// students.withdrawEnrollment: {enrollmentId, endedOn (""), reason ("")}.
struct WithdrawalParams {
  std::string enrollmentId;
  std::string endedOn;
  std::string reason;
};
void fromJson(const Json& json, WithdrawalParams& params);

// students.archive: {studentIds, reason?} (the reason is not kept); students.delete:
// {studentIds}.
struct StudentIdsParams {
  std::vector<std::string> studentIds;
};
void fromJson(const Json& json, StudentIdsParams& params);

// students.confirmations: {count}.
struct ConfirmationParams {
  int64_t count = 0;
};
void fromJson(const Json& json, ConfirmationParams& params);

}  // namespace vantrel
