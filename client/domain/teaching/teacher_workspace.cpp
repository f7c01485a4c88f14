/*
 * Assembles one teacher's file for a school year from a read view. The file starts from the
 * teacher record, refuses an unknown or archived teacher, then reads the year's course rows once.
 * teacherRow turns those rows into the list figures, and the profile fields are copied from the
 * parsed data. The courses that name the teacher become the assignments. yearsOfService takes the
 * arrival year against the injected clock's UTC year, and toJson wraps the row's JSON with the
 * profile fields and an assignment array.
 */
#include "teaching/teacher_workspace.h"

#include <algorithm>

#include "grading/stored_values.h"
#include "records/accessors.h"
#include "support/calendar_date.h"
#include "teaching/teaching_records.h"

namespace vantrel {

std::optional<int64_t> yearsOfService(std::string_view hiredOn, const Clock& clock) {
  // Only a date that isIsoDate accepts reaches the parse of its first four characters; a blank
  // value or a bare year gives no figure.
  if (!isIsoDate(hiredOn)) return std::nullopt;
  const int64_t hiredYear = std::stoll(std::string(hiredOn.substr(0, 4)));
  // Only calendar years are compared, so an arrival late in the year counts as a full year. An
  // arrival year after the clock's year would go negative and is clamped to 0.
  return std::max<int64_t>(0, utcYear(clock.nowMillis()) - hiredYear);
}

std::optional<TeacherFile> teacherFile(const ReadView& view, std::string_view yearId,
                                       std::string_view teacherId, const Clock& clock) {
  const RecordPtr teacher = view.record(kTeacherRecord, teacherId);
  if (!teacher) return std::nullopt;
  const Json data = teacher->parsedData();
  // Only an explicit "archived" value hides the file; a blank status is read as active elsewhere
  // and passes.
  if (fieldText(data, {"employmentStatus"}) == kArchivedStatus) return std::nullopt;
  // The same vector first feeds teacherRow by const reference and is then moved from below, so the
  // row must be built before the assignment loop.
  std::vector<CourseRow> courses = yearCourses(view, yearId);
  TeacherFile file;
  file.row = teacherRow(*teacher, courses, view);
  file.firstName = fieldText(data, {"firstName"});
  file.lastName = fieldText(data, {"lastName"});
  file.educationLevel = fieldText(data, {"educationLevel"});
  file.gender = fieldText(data, {"gender"});
  file.birthDate = fieldText(data, {"birthDate"});
  file.birthPlace = fieldText(data, {"birthPlace"});
  file.email = fieldText(data, {"email"});
  file.address = fieldText(data, {"address"});
  file.emergencyPhone = fieldText(data, {"emergencyPhone"});
  file.employmentType = fieldText(data, {"employmentType"});
  // A blank stored type is shown as "permanent", the default the teacher form also loads.
  if (file.employmentType.empty()) file.employmentType = "permanent";
  file.hiredOn = fieldText(data, {"hiredOn"});
  file.leftOn = fieldText(data, {"leftOn"});
  file.yearsOfService = yearsOfService(file.hiredOn, clock);
  // Moving out of `courses` is fine because nothing reads the vector afterwards; the kept rows
  // stay in record order.
  for (CourseRow& course : courses) {
    if (course.teacherId == teacherId) file.assignments.push_back(std::move(course));
  }
  return file;
}

Json toJson(const TeacherFile& file) {
  Json record = toJson(file.row);
  record["first_name"] = file.firstName;
  record["last_name"] = file.lastName;
  // Level, gender, birth date and both service dates turn blank into null, while birth place,
  // email, address and phones stay as empty strings.
  record["education_level"] = nullableText(file.educationLevel);
  record["education_level_label"] = nullableText(educationLevelLabel(file.educationLevel));
  record["gender"] = nullableText(file.gender);
  record["birth_date"] = nullableText(file.birthDate);
  record["birth_place"] = file.birthPlace;
  record["email"] = file.email;
  record["address"] = file.address;
  record["emergency_phone"] = file.emergencyPhone;
  record["employment_type"] = file.employmentType;
  record["employment_type_label"] = employmentTypeLabel(file.employmentType);
  record["hired_on"] = nullableText(file.hiredOn);
  record["left_on"] = nullableText(file.leftOn);
  // Null when the arrival date is missing or not a valid ISO date.
  record["years_of_service"] = file.yearsOfService ? Json(*file.yearsOfService) : Json(nullptr);
  Json assignments = Json::array();
  for (const CourseRow& course : file.assignments) {
    // Every assignment gets the fixed role "Enseignant", because a course names at most one
    // teacher id.
    assignments.push_back(
        Json{{"id", course.id},
             {"class_id", course.classId},
             {"class_name", course.className},
             {"subject_id", course.subjectId},
             {"subject_name", course.subjectName},
             {"role", "Enseignant"},
             {"weekly_minutes", course.weeklyMinutes},
             {"coefficient", numberJson(course.coefficient)},
             {"progress", course.progress ? Json(*course.progress) : Json(nullptr)},
             {"status", course.status}});
  }
  return Json{{"record", std::move(record)}, {"assignments", std::move(assignments)}};
}

}  // namespace vantrel
