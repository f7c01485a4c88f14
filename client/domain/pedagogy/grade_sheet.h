#pragma once
// The grade sheet of one course and period: the selectors (classes the post sees, the
// class's courses and periods), the context they settle on, the evaluations as columns with
// their progress and average, and one row per pupil of the class with a cell per evaluation
// and the pupil's course average. The review workspace is this sheet with the review state
// added. A pure read model over the read view; the screen needs nothing else to draw it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/effective_permissions.h"
#include "grading/grading_profile.h"
#include "pedagogy/evaluation_forms.h"
#include "records/read_view.h"

namespace vantrel {

// What the screen asks for; any part may be empty.
struct GradeSheetQuery {
  std::string yearId;
  std::string classId;
  std::string courseId;
  std::string periodId;
};

// One evaluation column (evaluation_type_name, occurred_on, entered_count, missing_count).
struct GradeSheetEvaluation {
  std::string id;
  std::string title;
  std::string evaluationTypeName;  // "Évaluation" when the type is unknown
  double scale = 20;               // the stored scale, else the section's default scale
  double coefficient = 1;
  int64_t position = 1;
  std::string occurredOn;
  std::string status;
  int64_t version = 0;
  int64_t enteredCount = 0;       // the evaluation's entries whose status is not "missing"
  int64_t missingCount = 0;       // the class's active pupils with no such entry
  std::optional<double> average;  // the evaluation average on the section's scale, rounded

  bool operator==(const GradeSheetEvaluation&) const = default;
};

// One cell: a pupil's entry for an evaluation, or its absence.
struct GradeSheetCell {
  std::optional<std::string> id;  // the entry's id; none without entry
  std::string evaluationId;
  std::string studentId;
  std::string enrollmentId;
  std::optional<double> score;  // only for a "scored" entry
  std::string entryStatus;      // "missing" without entry
  std::optional<std::string> note;
  int64_t version = 0;  // the entry's record version; 0 without entry

  bool operator==(const GradeSheetCell&) const = default;
};

// One pupil row (enrollment_id, full_name).
struct GradeSheetStudent {
  std::string id;  // the pupil's id
  std::string enrollmentId;
  std::string matricule;              // "" without one
  std::string fullName;               // last name, a blank, first name(s)
  std::vector<GradeSheetCell> cells;  // one per evaluation, in column order
  std::optional<double> average;      // the pupil's course average, rounded

  bool operator==(const GradeSheetStudent&) const = default;
};

struct GradeWorkspace {
  std::vector<PedagogyOption> classes;  // label: the class name; no meta
  std::vector<PedagogyOption> courses;  // label: the subject; meta: the teacher, else
                                        // "Sans enseignant"
  std::vector<PedagogyOption> periods;  // meta: the period's stored status
  std::string yearId;
  std::string classId;  // "" when the post sees no class of the year
  std::string className;
  std::string courseId;  // "" when the class has no active course
  std::string courseName;
  std::string periodId;  // "" when no period serves the class
  std::string periodName;
  std::optional<std::string> teacherName;
  bool locked = false;
  GradingProfile gradingProfile;
  std::vector<GradeSheetEvaluation> evaluations;
  std::vector<GradeSheetStudent> students;
};

// The sheet of the school for the query. Needs grades.write or grades.review (the guard's
// refusal otherwise). The context is settled in this order:
//  - year: the query's, else the year of the query's course, class or period, else the
//    school's first "active" year, else its first year;
//  - classes: the year's active classes the post reaches, by level then name;
//  - class: the class of the query's course when it is listed, else the query's class when
//    listed, else the first;
//  - periods: the year's periods serving the class, by position, then name;
//  - courses: the year's active courses of the class, by subject (French collation, numbers
//    by value); the query's course when listed, else the first;
//  - period: the query's when listed; else the listed period at the position the query's
//    period has (another section's "Trimestre 2" gives this section's); else the first
//    "open" period; else the first;
//  - evaluations: the course's non-archived evaluations of the year and period, by
//    position, then date, then title (French collation, numbers by value);
//  - pupils: the class's active enrollments of the year, by full name (French collation),
//    then matricule;
//  - locked: the period is "locked" or an active lock of it covers the class or course.
// Averages follow the section's rules (pedagogy/course_averages.h) over the pupils shown.
GradeWorkspace getRemoteGradeWorkspace(const ReadView& view, std::string_view schoolId,
                                       const GradeSheetQuery& query,
                                       const std::optional<ActivePostContext>& acting);

}  // namespace vantrel
