#pragma once
// The school-life methods on the wire: attendance.* and discipline.* (the table in
// host/README.md). Fields keep the names of the domain's structs in camelCase; the domain's
// read models are encoded in attendance_methods.cpp.

#include <optional>
#include <string>
#include <vector>

#include "attendance_facade.h"
#include "rpc/rpc_binder.h"

namespace vantrel {

// A sheet row: {enrollmentId, studentId (""), classId (""), id (""), kind, durationMinutes
// (a number or null), reason ("" for null), justificationStatus ("not_required" for null or
// absent)}. A duration that is not a number, or a blank text, is invalid params; the save's
// checks judge the number.
void fromJson(const Json& json, AttendanceRowInput& row);

// The pupil's and the class's files (students.workspace, classes.workspace) carry their
// attendance rate in their record: attendance_rate (the percent, or null) and
// attendance_rate_text ("<n>%", "Non calculée" for a pupil, "Non disponible" for a class),
// both null for a post that may not read attendance.
void setAttendanceRate(Json& record, const std::optional<AttendanceRate>& rate);

// attendance.sheet: {classId (""), date (""), search (""), drafts ([])}.
struct AttendanceSheetParams {
  AttendanceSheetQuery query;
};
void fromJson(const Json& json, AttendanceSheetParams& params);

// attendance.saveSheet: {date, rows}.
struct AttendanceSaveParams {
  std::string date;
  std::vector<AttendanceRowInput> rows;
};
void fromJson(const Json& json, AttendanceSaveParams& params);

// attendance.classMonth: {classId, month ("")}; attendance.classRate: {classId}.
struct AttendanceClassParams {
  std::string classId;
  std::string month;
};
void fromJson(const Json& json, AttendanceClassParams& params);

// attendance.studentFile: {studentId}.
struct SchoolLifeStudentParams {
  std::string studentId;
};
void fromJson(const Json& json, SchoolLifeStudentParams& params);

// discipline.register: {classId (""), search ("")}.
struct DisciplineRegisterParams {
  DisciplineRegisterQuery query;
};
void fromJson(const Json& json, DisciplineRegisterParams& params);

// discipline.form: {id ("")}.
struct DisciplineFormParams {
  std::string id;
};
void fromJson(const Json& json, DisciplineFormParams& params);

// discipline.save: {row: {id (""), studentId, occurredOn, kind (""), severity ("info"),
// description, resolution ("")}}.
struct DisciplineSaveParams {
  DisciplineEventInput row;
};
void fromJson(const Json& json, DisciplineSaveParams& params);

}  // namespace vantrel
