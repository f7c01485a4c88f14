/*
 * Builds a class's file (its list row, active pupils, courses, headcounts and money totals) and
 * the list of pupils who could still be enrolled, and turns both into their wire form. Two
 * per-year derivations, the active enrollments grouped by class and the posted payments summed by
 * pupil, are cached through the read view. They are rebuilt only when their record type changes,
 * so opening several class files reads each register once. getRemoteClassWorkspace starts from
 * classRow, refuses a class of another year, and joins each enrollment to its student record by
 * id.
 */
#include "classes/class_workspace.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "records/accessors.h"
#include "records/derived_values.h"
#include "records/search.h"
#include "support/french_text.h"
#include "support/text.h"
#include "years/school_years.h"

namespace vantrel {
namespace {

int64_t amountOf(const Json& data) {
  const double amount = fieldNumber(data, {"amount"});
  // A non-finite amount counts as 0; any other amount is rounded to the nearest unit.
  return std::isfinite(amount) ? std::llround(amount) : 0;
}

// A pupil's active enrollment of the year.
struct ActiveEnrollment {
  RecordPtr record;
  std::string studentId;
};
// The year's active enrollments by class id, in list order. Kept while the enrollments stay
// the same (records/derived_values.h): a school's register is read once per change, not once
// per class file.
using EnrollmentsByClass = std::unordered_map<std::string, std::vector<ActiveEnrollment>>;

std::shared_ptr<const EnrollmentsByClass> activeEnrollments(const ReadView& view,
                                                            std::string_view yearId) {
  // The cache key carries the year id, so each year keeps its own grouping; only enrollment
  // records are listed as the dependency.
  return view.derived<EnrollmentsByClass>(
      "classes.activeEnrollments:" + std::string(yearId), {kEnrollmentRecord}, [&] {
        EnrollmentsByClass byClass;
        for (const RecordPtr& enrollment : view.records(kEnrollmentRecord)) {
          const Json data = enrollment->parsedData();
          if (fieldText(data, {"schoolYearId"}) != yearId ||
              fieldText(data, {"status"}) != "active") {
            continue;
          }
          // An enrollment without a `classId` is grouped under the empty key and so belongs to no
          // class file.
          byClass[fieldText(data, {"classId"})].push_back(
              {enrollment, fieldText(data, {"studentId"})});
        }
        return byClass;
      });
}

// What each pupil paid in the year: the sum of his "posted" payments (a payment without a
// status counts as posted). Kept while the payments stay the same.
using PaidByStudent = std::unordered_map<std::string, int64_t>;

std::shared_ptr<const PaidByStudent> paidByStudent(const ReadView& view, std::string_view yearId) {
  return view.derived<PaidByStudent>(
      "classes.paidByStudent:" + std::string(yearId), {kPaymentRecord}, [&] {
        PaidByStudent paid;
        for (const RecordPtr& payment : view.records(kPaymentRecord)) {
          const Json data = payment->parsedData();
          const std::string status = fieldText(data, {"status"});
          if (fieldText(data, {"schoolYearId"}) != yearId ||
              (!status.empty() && status != "posted")) {
            continue;
          }
          paid[fieldText(data, {"studentId"})] += amountOf(data);
        }
        return paid;
      });
}

}  // namespace

// Unknown statuses are shown as stored.
std::string enrollmentStatusLabel(std::string_view status) {
  if (status == "active") return "En cours";
  if (status == "completed") return "Terminée";
  if (status == "withdrawn") return "Retirée";
  if (status == "transferred") return "Transférée";
  return std::string(status);
}

std::optional<ClassWorkspace> getRemoteClassWorkspace(const ReadView& view,
                                                      std::string_view schoolId,
                                                      std::string_view classId,
                                                      std::string_view yearId) {
  // classRow keeps every status, so a closed or archived class of the right year still gets its
  // file; a class of another year gives none.
  std::optional<ClassListRow> row = classRow(view, schoolId, classId);
  if (!row || row->schoolYearId != yearId) return std::nullopt;

  ClassWorkspace workspace;
  ClassFile& file = workspace.file;
  file.schoolId = std::string(schoolId);
  // Without a year record the year name stays "".
  if (const RecordPtr year = view.record(kYearRecordType, yearId)) {
    file.yearName = dataText(*year, {"name"});
  }

  // `enrollments` holds the cached map for as long as the iterator into it is used.
  const auto enrollments = activeEnrollments(view, yearId);
  const auto classEnrollments = enrollments->find(std::string(classId));
  const auto paid = paidByStudent(view, yearId);
  std::unordered_set<std::string> paidFor;
  if (classEnrollments != enrollments->end()) {
    for (const ActiveEnrollment& enrollment : classEnrollments->second) {
      ClassStudent student;
      student.id = enrollment.studentId;
      student.enrollmentId = std::string(enrollment.record->entityId());
      student.status = "active";
      const RecordPtr found = view.record(kStudentRecord, student.id);
      // A missing student record is read as an empty object, so the pupil shows as "Élève" with
      // blank details.
      const Json person = found ? found->parsedData() : Json::object();
      student.fullName = personName(person);
      if (student.fullName.empty()) student.fullName = "Élève";
      student.matricule = fieldText(person, {"matricule"});
      student.gender = fieldText(person, {"gender"});
      student.guardianPhone = fieldText(person, {"guardianPhone"});
      student.guardianName = trimmed(fieldText(person, {"guardianLastName"}) + " " +
                                     fieldText(person, {"guardianFirstName"}));
      // Genders are compared after lowerFrench; a value outside both lists, or an empty one, adds
      // to neither count.
      const std::string gender = lowerFrench(student.gender);
      if (gender == "f" || gender == "female" || gender == "féminin") ++file.girls;
      if (gender == "m" || gender == "male" || gender == "masculin") ++file.boys;
      // A pupil counted once, even with two enrollments in the class.
      const auto paidByThem = paid->find(student.id);
      // The set is filled only when a payment exists. A pupil enrolled twice with 30000 paid
      // appears twice in the list but adds 30000 once.
      if (paidByThem != paid->end() && paidFor.insert(student.id).second) {
        file.paidAmount += paidByThem->second;
      }
      workspace.students.push_back(std::move(student));
    }
  }

  workspace.courses = yearCourses(view, yearId, classId);
  // The course count and weekly minutes are both taken from yearCourses' rows for this class and
  // year.
  file.courseCount = static_cast<int64_t>(workspace.courses.size());
  for (const CourseRow& course : workspace.courses) file.weeklyMinutes += course.weeklyMinutes;
  // Uses the row's count of active enrollments and its tuition, not the pupils listed here: 25
  // pupils × 150000 gives 3750000.
  file.expectedAmount = row->studentCount * row->tuitionAmount;
  // The row is moved only after its count and tuition have been read for the expected amount.
  file.row = std::move(*row);
  return workspace;
}

std::vector<EligibleStudent> listRemoteEligibleStudents(const ReadView& view,
                                                        std::string_view schoolId,
                                                        std::string_view yearId,
                                                        std::string_view query) {
  std::unordered_set<std::string> enrolled;
  // Held while it is read: a range over `*activeEnrollments(…)` would outlive the pointer.
  const auto byClass = activeEnrollments(view, yearId);
  // An active enrollment in any class of the year, including one with no class, keeps the pupil
  // out of the list.
  for (const auto& [classId, enrollments] : *byClass) {
    for (const ActiveEnrollment& enrollment : enrollments) enrolled.insert(enrollment.studentId);
  }
  std::vector<EligibleStudent> eligible;
  for (const RecordPtr& record : view.records(kStudentRecord)) {
    if (!inSchool(*record, schoolId) || enrolled.count(std::string(record->entityId()))) continue;
    const Json data = record->parsedData();
    // Archived pupils are left out; pupils of any other status stay eligible.
    if (fieldText(data, {"status"}) == "archived") continue;
    const std::string matricule = fieldText(data, {"matricule"});
    // Each field is searched on its own, so the query must match the first name, the last name or
    // the matricule by itself.
    const bool matches = matchesSearch({fieldText(data, {"firstName"})}, query) ||
                         matchesSearch({fieldText(data, {"lastName"})}, query) ||
                         matchesSearch({matricule}, query);
    if (!matches) continue;
    std::string name = personName(data);
    eligible.push_back(
        {std::string(record->entityId()), name.empty() ? "Élève" : std::move(name), matricule});
  }
  return eligible;
}

Json toJson(const ClassWorkspace& workspace) {
  const ClassFile& file = workspace.file;
  // Starts from the row's wire form and adds the file's ids, headcounts and totals. The
  // adjustment, attendance, average, bulletin and result fields are constants here.
  Json record = toJson(file.row);
  record["school_id"] = file.schoolId;
  record["school_year_id"] = file.row.schoolYearId;
  record["year_name"] = file.yearName;
  record["teacher_id"] = file.row.teacherId ? Json(*file.row.teacherId) : Json(nullptr);
  record["room_id"] = file.row.roomId ? Json(*file.row.roomId) : Json(nullptr);
  record["girls"] = file.girls;
  record["boys"] = file.boys;
  record["course_count"] = file.courseCount;
  record["weekly_minutes"] = file.weeklyMinutes;
  record["expected_amount"] = file.expectedAmount;
  record["paid_amount"] = file.paidAmount;
  record["adjustment_amount"] = 0;
  record["attendance_rate"] = nullptr;
  record["class_average"] = nullptr;
  record["bulletin_count"] = 0;
  Json students = Json::array();
  for (const ClassStudent& student : workspace.students) {
    // Every blank text becomes null, and each pupil's status is "active" because only active
    // enrollments are listed.
    students.push_back({{"id", student.id},
                        {"enrollment_id", student.enrollmentId},
                        {"full_name", student.fullName},
                        {"matricule", textOrNull(student.matricule)},
                        {"gender", textOrNull(student.gender)},
                        {"guardian_phone", textOrNull(student.guardianPhone)},
                        {"guardian_name", textOrNull(student.guardianName)},
                        {"status", student.status}});
  }
  Json courses = Json::array();
  for (const CourseRow& course : workspace.courses) courses.push_back(toJson(course));
  return Json{{"record", std::move(record)},
              {"students", std::move(students)},
              {"courses", std::move(courses)},
              {"results", Json::array()}};
}

Json toJson(const EligibleStudent& student) {
  // The current-enrollment fields are always null, since an eligible pupil has no active
  // enrollment in the year.
  return Json{{"id", student.id},
              {"full_name", student.fullName},
              {"matricule", textOrNull(student.matricule)},
              {"current_enrollment_id", nullptr},
              {"current_class_id", nullptr},
              {"current_class_name", nullptr}};
}

}  // namespace vantrel
