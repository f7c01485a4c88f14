#pragma once
// A teacher's file (TEA-010, `teachers.workspace`): his profile and his assignments, the
// courses of the year that name him.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/read_view.h"
#include "support/clock.h"
#include "support/json.h"
#include "teaching/course_rows.h"
#include "teaching/teacher_records.h"

namespace vantrel {

struct TeacherFile {
  TeacherRow row;
  std::string firstName, lastName, educationLevel, gender, birthDate, birthPlace, email, address,
      emergencyPhone, employmentType, hiredOn, leftOn;
  // The current UTC calendar year minus the year of the arrival date, at least 0; none
  // without an arrival date.
  std::optional<int64_t> yearsOfService;
  std::vector<CourseRow> assignments;  // his non-archived courses of the year, record order
};

// The years of service in the clock's UTC year of a teacher who arrived on `hiredOn`.
std::optional<int64_t> yearsOfService(std::string_view hiredOn, const Clock& clock);

// Nothing when the teacher is unknown or archived.
std::optional<TeacherFile> teacherFile(const ReadView& view, std::string_view yearId,
                                       std::string_view teacherId, const Clock& clock);

// {record: the teacher row with first_name, last_name, education_level, gender, birth_date,
// birth_place, email, address, emergency_phone, employment_type, hired_on, left_on (null when
// blank), the labels education_level_label and employment_type_label, years_of_service;
// assignments: [{id, class_id, class_name, subject_id, subject_name, role "Enseignant",
// weekly_minutes, coefficient, progress, status}]}.
Json toJson(const TeacherFile& file);

}  // namespace vantrel
