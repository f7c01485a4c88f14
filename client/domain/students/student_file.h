#pragma once
// The pupil's file (STU-010 and its tabs, the `students.workspace` data port): his record as
// the register reads it with his enrollment of the year and his account, every enrollment
// with its effective type, his results of the period, his bulletins, his payments of the
// year and the fees assigned to him.
//
// Pure functions of the read view.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/effective_permissions.h"
#include "grading/grading_profile.h"
#include "records/read_view.h"
#include "students/student_records.h"
#include "support/json.h"

namespace vantrel {

struct StudentFileEnrollment {
  std::string id;
  std::string yearName;
  std::string className;
  std::string classId;
  std::string enrolledOn;
  std::string endedOn;
  std::string status;
  std::string exitReason;
  std::string enrollmentType;  // effective
};

// One subject's average of the period.
struct StudentSubjectResult {
  std::string subjectId;
  std::string subjectName;
  double coefficient = 1;
  std::optional<double> average;
  std::optional<double> previousAverage;
};

struct StudentFileBulletin {
  std::string id;
  std::string periodName;
  std::string yearName;
  std::string createdAt;
};

struct StudentFilePayment {
  std::string id;
  std::string receiptNumber;
  int64_t amount = 0;
  std::string paidOn;
  std::string paymentMethod;
  std::string status;  // "posted" when blank
};

// A fee assigned to the pupil in the year (the finance tab's "Frais affectés").
struct StudentFileFee {
  std::string id;
  std::string feePlanId;
  std::string label;  // the plan's name, "Frais" when the plan is unknown
  std::string kind;
  int64_t amount = 0;
  std::string status;
  bool optionalSelection = false;
};

struct StudentWorkspace {
  GradingProfile gradingProfile;
  StudentRecord student;
  std::string yearId;
  std::string yearName;
  // The pupil's "active" enrollment of the year, when he has one.
  std::optional<StudentFileEnrollment> current;
  // The sum of his active fee assignments of the year; without any, the totals of the year's
  // active plans that apply to his class, optional extras left out.
  int64_t expectedAmount = 0;
  int64_t paidAmount = 0;  // his posted payments of the year
  // The plain mean of the subject averages; none until results exist.
  std::optional<double> average;
  std::vector<StudentFileEnrollment> enrollments;  // record order
  std::vector<StudentSubjectResult> results;
  std::vector<StudentFileBulletin> bulletins;
  std::vector<StudentFilePayment> payments;
  std::vector<StudentFileFee> fees;

  int64_t balance() const { return expectedAmount - paidAmount; }
};

// The file of a pupil of the school; none when the pupil is unknown, or when the acting post
// is limited to sections and his class of the year is outside them.
std::optional<StudentWorkspace> getRemoteStudentWorkspace(
    const ReadView& view, std::string_view schoolId, std::string_view studentId,
    std::string_view yearId, std::string_view periodId,
    const std::optional<ActivePostContext>& acting);

// The subject averages of the period. Results are computed by the results screens; until
// they keep averages a pupil's file has none, and its "Moyenne" reads "Non calculée".
std::vector<StudentSubjectResult> studentPeriodResults(const ReadView& view,
                                                       std::string_view studentId,
                                                       std::string_view yearId,
                                                       std::string_view periodId);

// {gradingProfile, record, enrollments, results, bulletins, payments, fees}: the record is
// the register's row (student_register.h) with first_name, last_name, school_year_id,
// year_name, enrollment_id, enrollment_type (effective), enrollment_type_label, the guardian
// and second-guardian fields and names, expected_amount, paid_amount, adjustment_amount (0),
// balance, average (null without results), attendance_rate (null), and the labels the file
// shows ("Non calculée" for the average, the dossier's completeness).
Json toJson(const StudentWorkspace& workspace);

}  // namespace vantrel
