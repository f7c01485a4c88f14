#pragma once
// The class file (CLA-010, the `classes.workspace` data port): the class with its figures,
// its students (one per "active" enrollment of the year), its courses (the teaching area's
// course rows) and its results (none: class results are computed on the results screens);
// and the students that may be assigned to a class (those without an active enrollment in
// the year).
//
// Pure functions of the read view.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "classes/class_list.h"
#include "records/read_view.h"
#include "support/json.h"
#include "teaching/course_rows.h"

namespace vantrel {

// The class as its file shows it: the list row and the file's figures.
struct ClassFile {
  ClassListRow row;
  std::string schoolId;
  std::string yearName;
  // Active students whose gender, lower-cased, is "f", "female" or "féminin" (girls), "m",
  // "male" or "masculin" (boys).
  int64_t girls = 0;
  int64_t boys = 0;
  int64_t courseCount = 0;
  int64_t weeklyMinutes = 0;   // over the class's courses
  int64_t expectedAmount = 0;  // students × tuition
  int64_t paidAmount = 0;      // the year's posted payments of the class's students
};

// A student of the class: one "active" enrollment of the class in the year.
struct ClassStudent {
  std::string id;  // the student's
  std::string enrollmentId;
  std::string fullName;  // "Nom Prénom", "Élève" without names
  std::string matricule;
  std::string gender;
  std::string guardianPhone;
  std::string guardianName;
  std::string status;  // the enrollment's
};

struct ClassWorkspace {
  ClassFile file;
  std::vector<ClassStudent> students;  // enrollment order
  std::vector<CourseRow> courses;
};

// The file of a class of the school in the year, archived or not; none for a class the
// school does not have or of another year.
std::optional<ClassWorkspace> getRemoteClassWorkspace(const ReadView& view,
                                                      std::string_view schoolId,
                                                      std::string_view classId,
                                                      std::string_view yearId);

// A student that may be assigned to a class.
struct EligibleStudent {
  std::string id;
  std::string fullName;
  std::string matricule;
};

// The school's students that are not archived, have no "active" enrollment in the year and
// whose first name, last name or matricule contains the query (accents and case ignored), in
// record order.
std::vector<EligibleStudent> listRemoteEligibleStudents(const ReadView& view,
                                                        std::string_view schoolId,
                                                        std::string_view yearId,
                                                        std::string_view query);

// The enrollment status's label: "En cours", "Terminée", "Retirée", "Transférée"; another one
// as stored.
std::string enrollmentStatusLabel(std::string_view status);

// {record, students, courses, results: []}: the record is the list row (toJson of
// ClassListRow) with school_id, school_year_id, year_name, teacher_id, room_id, girls, boys,
// course_count, weekly_minutes, expected_amount, paid_amount, adjustment_amount (0),
// attendance_rate (null), class_average (null), bulletin_count (0); a student is {id,
// enrollment_id, full_name, matricule, gender, guardian_phone, guardian_name, status}.
Json toJson(const ClassWorkspace& workspace);
// {id, full_name, matricule, current_enrollment_id, current_class_id, current_class_name},
// the last three null.
Json toJson(const EligibleStudent& student);

}  // namespace vantrel
