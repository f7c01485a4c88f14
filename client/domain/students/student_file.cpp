/*
 * Assembles a pupil's file for one school year and period from the read view, then turns it into
 * JSON for the workspace port. getRemoteStudentWorkspace first checks that the pupil belongs to
 * the school and that a section-limited post may see him. It then reads his enrollments and sums
 * what he owes, from his fee assignments or else from his class's plans. It takes his payments
 * from a per-year map cached in the view, averages his subject results, and gathers his bulletins
 * from completed bulletin runs. toJson(StudentWorkspace) flattens the result into the register's
 * row plus extra keys and arrays.
 */
#include "students/student_file.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "classes/class_records.h"
#include "finance/fee_plan_records.h"
#include "records/accessors.h"
#include "records/derived_values.h"
#include "students/student_register.h"
#include "teaching/teaching_records.h"
#include "years/school_years.h"

namespace vantrel {
namespace {

// Blank text becomes JSON null rather than an empty string, so the client sees null for missing
// names, dates and contacts; the text is not trimmed first.
Json nullWhenBlank(const std::string& text) {
  return text.empty() ? Json(nullptr) : Json(text);
}

// An empty id returns "" without a lookup; a missing record, or one without a name, also gives "",
// which toJson later writes as null.
std::string nameOf(const ReadView& view, std::string_view type, std::string_view id) {
  if (id.empty()) return "";
  const RecordPtr record = view.record(type, id);
  return record ? dataText(*record, {"name"}) : "";
}

// Copies the enrollment's own fields and resolves the year and class names; enrollmentType comes
// from effectiveEnrollmentType over the view rather than from the record alone.
StudentFileEnrollment fileEnrollment(const ReadView& view, const EnrollmentRecord& enrollment) {
  return StudentFileEnrollment{.id = enrollment.id,
                               .yearName = nameOf(view, kYearRecordType, enrollment.schoolYearId),
                               .className = nameOf(view, kClassRecord, enrollment.classId),
                               .classId = enrollment.classId,
                               .enrolledOn = enrollment.enrolledOn,
                               .endedOn = enrollment.endedOn,
                               .status = enrollment.status,
                               .exitReason = enrollment.exitReason,
                               .enrollmentType = effectiveEnrollmentType(view, enrollment)};
}

// Section ids are matched against the class's gradingProfileId. A class id with no record counts
// as outside every section, which makes the caller refuse the file.
bool inSections(const ReadView& view, const std::vector<std::string>& sections,
                std::string_view classId) {
  const RecordPtr record = view.record(kClassRecord, classId);
  if (!record) return false;
  const std::string section = dataText(*record, {"gradingProfileId"});
  return std::find(sections.begin(), sections.end(), section) != sections.end();
}

// Walks every bulletin run and keeps those of the year whose status is exactly "completed". From
// each it takes at most one snapshot of the pupil, so the bulletins follow run order, one per run.
std::vector<StudentFileBulletin> bulletinsOf(const ReadView& view, std::string_view studentId,
                                             std::string_view yearId, const std::string& yearName) {
  std::vector<StudentFileBulletin> bulletins;
  for (const RecordPtr& run : view.records("bulletin_run")) {
    const Json data = run->parsedData();
    if (fieldText(data, {"schoolYearId", "yearId"}) != yearId ||
        fieldText(data, {"status"}) != "completed") {
      continue;
    }
    // A run without a snapshots array is skipped rather than treated as an error.
    const std::optional<Json> snapshots = dataValue(data, {"snapshots"});
    if (!snapshots || !snapshots->is_array()) continue;
    for (const Json& snapshot : *snapshots) {
      if (!snapshot.is_object() || fieldText(snapshot, {"studentId"}) != studentId) continue;
      const std::string snapshotId = fieldText(snapshot, {"id"});
      // The date falls back from completedAt to createdAt, then to the run's clientUpdatedAt, so
      // it is blank only when all three are.
      std::string createdAt = fieldText(data, {"completedAt", "createdAt"});
      if (createdAt.empty()) createdAt = std::string(run->clientUpdatedAt());
      // A snapshot without an id uses the run's entity id; the period name comes from the run's
      // periodId, not from the snapshot.
      bulletins.push_back({snapshotId.empty() ? std::string(run->entityId()) : snapshotId,
                           nameOf(view, kPeriodRecordType, fieldText(data, {"periodId"})), yearName,
                           createdAt});
      // Stops at the first matching snapshot; any later snapshot of the same pupil in this run is
      // ignored.
      break;
    }
  }
  return bulletins;
}

// The year's payments of each pupil, any status, in record order. Kept while the payments
// stay the same: a school has tens of thousands of them.
using PaymentsByStudent = std::unordered_map<std::string, std::vector<StudentFilePayment>>;

std::shared_ptr<const PaymentsByStudent> paymentsByStudent(const ReadView& view,
                                                           std::string_view yearId) {
  return view.derived<PaymentsByStudent>(
      "students.paymentsByStudent:" + std::string(yearId), {kPaymentRecord}, [&] {
        PaymentsByStudent byStudent;
        for (const RecordPtr& payment : view.records(kPaymentRecord)) {
          const Json data = payment->parsedData();
          // A payment belongs to the year when the year read from schoolYearId or yearId matches;
          // all others are skipped.
          if (fieldText(data, {"schoolYearId", "yearId"}) != yearId) continue;
          std::string status = fieldText(data, {"status"});
          std::string method = fieldText(data, {"paymentMethod"});
          // Payments are grouped by the studentId text as stored; one without a studentId lands
          // under the empty key.
          byStudent[fieldText(data, {"studentId"})].push_back(
              {.id = std::string(payment->entityId()),
               .receiptNumber = fieldText(data, {"receiptNumber"}),
               .amount = wholeAmount(dataValue(data, {"amount"}).value_or(Json(0))),
               .paidOn = fieldText(data, {"paidOn"}),
               .paymentMethod = method.empty() ? "cash" : method,
               .status = status.empty() ? "posted" : status});
        }
        return byStudent;
      });
}

}  // namespace

// The parameters are unnamed and the result is always empty, so file.results stays empty, no
// average is computed, and toJson writes "Non calculée".
std::vector<StudentSubjectResult> studentPeriodResults(const ReadView&, std::string_view,
                                                       std::string_view, std::string_view) {
  return {};
}

std::optional<StudentWorkspace> getRemoteStudentWorkspace(
    const ReadView& view, std::string_view schoolId, std::string_view studentId,
    std::string_view yearId, std::string_view periodId,
    const std::optional<ActivePostContext>& acting) {
  const RecordPtr record = view.record(kStudentRecord, studentId);
  // A pupil of another school is treated like an unknown one, so callers cannot tell the two cases
  // apart.
  if (!record || !inSchool(*record, schoolId)) return std::nullopt;
  StudentWorkspace file;
  file.student = readStudent(*record);
  file.yearId = std::string(yearId);
  file.yearName = nameOf(view, kYearRecordType, yearId);

  const auto enrollments = enrollmentsByStudent(view);
  // The section check runs only when the pupil has an active enrollment for the year; without one,
  // the file is returned whatever the acting post's sections.
  if (const EnrollmentRecord* current = activeEnrollmentOf(*enrollments, file.student.id, yearId)) {
    // Only a post whose sectionIds is set is limited; with no acting context, or with sectionIds
    // unset, the check passes.
    if (acting && acting->sectionIds && !inSections(view, *acting->sectionIds, current->classId)) {
      return std::nullopt;
    }
    file.current = fileEnrollment(view, *current);
  }
  // Without a current enrollment, the profile is resolved with an empty class id.
  file.gradingProfile =
      resolveGradingProfile(view, schoolId, file.current ? file.current->classId : "");
  // Every enrollment of the pupil, across all years, goes into the file in the order
  // enrollmentsByStudent keeps them.
  if (const auto found = enrollments->find(file.student.id); found != enrollments->end()) {
    for (const EnrollmentRecord& enrollment : found->second) {
      file.enrollments.push_back(fileEnrollment(view, enrollment));
    }
  }

  // The account: what the active assignments charge, else what the class's plans would.
  const auto plans = yearFeePlanMap(view, yearId);
  bool assigned = false;
  const auto assignments = yearFeeAssignments(view, yearId);
  // Every assignment of the pupil is listed in fees whatever its status, but only active ones
  // count toward the expected amount. For example, an active 50000 assignment and a cancelled
  // 20000 one give two fee rows and an expectedAmount of 50000.
  for (const FeeAssignmentRecord& assignment : *assignments) {
    if (assignment.studentId != file.student.id) continue;
    const auto plan = plans->find(assignment.feePlanId);
    file.fees.push_back(
        {.id = assignment.id,
         .feePlanId = assignment.feePlanId,
         .label = plan != plans->end() && !plan->second.name.empty() ? plan->second.name : "Frais",
         .kind = plan != plans->end() ? plan->second.kind : "",
         .amount = assignment.assignedAmount,
         .status = assignment.status,
         .optionalSelection = assignment.optionalSelection});
    if (!assignment.active()) continue;
    assigned = true;
    file.expectedAmount += assignment.assignedAmount;
  }
  // Plans are only a fallback, used when no assignment is active and the pupil has a current
  // class. With plans of 60000 and 15000 that list the class and an optional plan of 10000,
  // expectedAmount is 75000; with neither assignments nor a class it stays 0.
  if (!assigned && file.current) {
    for (const FeePlanRecord& plan : yearFeePlans(view, yearId)) {
      if (!plan.active() || !plan.listsClass(file.current->classId) || plan.optional()) continue;
      file.expectedAmount += plan.amount;
    }
  }

  // The map is shared and cached across calls; the pupil's vector is copied into the file, so the
  // file does not depend on the map afterwards.
  const auto payments = paymentsByStudent(view, yearId);
  if (const auto found = payments->find(file.student.id); found != payments->end()) {
    file.payments = found->second;
  }
  // Only "posted" payments add to paidAmount, while payments of every status stay listed: 30000
  // posted and 10000 cancelled give a paidAmount of 30000. balance() goes negative when more is
  // paid than expected.
  for (const StudentFilePayment& payment : file.payments) {
    if (payment.status == "posted") file.paidAmount += payment.amount;
  }

  file.results = studentPeriodResults(view, file.student.id, yearId, periodId);
  if (!file.results.empty()) {
    // The mean is plain, ignores coefficients, and skips subjects without an average: 12, 15 and
    // one empty give 13.5. If no subject has an average, average stays empty.
    double sum = 0;
    size_t count = 0;
    for (const StudentSubjectResult& result : file.results) {
      if (!result.average) continue;
      sum += *result.average;
      ++count;
    }
    if (count > 0) file.average = sum / static_cast<double>(count);
  }
  file.bulletins = bulletinsOf(view, file.student.id, yearId, file.yearName);
  return file;
}

// Starts from the register row so the record carries the register's fields, then adds the file's
// own keys on top; a later assignment to the same key overwrites it.
Json toJson(const StudentWorkspace& file) {
  const StudentRecord& student = file.student;
  StudentRegisterRow row;
  row.id = student.id;
  row.matricule = student.matricule;
  row.educmasterNumber = student.educmasterNumber;
  row.fullName = studentFullName(student);
  row.gender = student.gender;
  row.status = student.status;
  row.guardianName = guardianFullName(student.guardian);
  row.guardianPhone = student.guardian.phone;
  row.birthDate = student.birthDate;
  row.birthPlace = student.birthPlace;
  row.nationality = student.nationality;
  row.address = student.address;
  row.guardianRelationship = student.guardian.relationship;
  row.guardianAlternatePhone = student.guardian.alternatePhone;
  row.guardianEmail = student.guardian.email;
  row.guardianOccupation = student.guardian.occupation;
  row.photoStorageKey = student.photoReference;
  row.photoMediaType = student.photoMediaType;
  // The row's class and enrollment fields are set only when there is a current enrollment;
  // otherwise they keep the row's defaults.
  if (file.current) {
    row.classId = file.current->classId;
    row.className = file.current->className;
    row.enrollmentStatus = file.current->status;
    row.enrolledOn = file.current->enrolledOn;
  }
  Json record = toJson(row);
  record["first_name"] = nullWhenBlank(student.firstName);
  record["last_name"] = nullWhenBlank(student.lastName);
  record["school_year_id"] = file.yearId;
  record["year_name"] = nullWhenBlank(file.yearName);
  // Without a current enrollment, enrollment_id and enrollment_type are null, while the label is
  // still computed from an empty type.
  record["enrollment_id"] = file.current ? Json(file.current->id) : Json(nullptr);
  record["enrollment_type"] = file.current ? Json(file.current->enrollmentType) : Json(nullptr);
  record["enrollment_type_label"] =
      studentEnrollmentTypeLabel(file.current ? file.current->enrollmentType : "");
  const Guardian& second = student.secondGuardian;
  record["second_guardian_first_name"] = nullWhenBlank(second.firstName);
  record["second_guardian_last_name"] = nullWhenBlank(second.lastName);
  record["second_guardian_name"] = nullWhenBlank(guardianFullName(second));
  record["second_guardian_relationship"] = nullWhenBlank(second.relationship);
  record["second_guardian_phone"] = nullWhenBlank(second.phone);
  record["second_guardian_alternate_phone"] = nullWhenBlank(second.alternatePhone);
  record["second_guardian_email"] = nullWhenBlank(second.email);
  record["second_guardian_occupation"] = nullWhenBlank(second.occupation);
  record["guardian_first_name"] = nullWhenBlank(student.guardian.firstName);
  record["guardian_last_name"] = nullWhenBlank(student.guardian.lastName);
  record["expected_amount"] = file.expectedAmount;
  record["paid_amount"] = file.paidAmount;
  // adjustment_amount is always 0 and balance is expected minus paid, so the amounts agree:
  // expected 75000 and paid 30000 give a balance of 45000.
  record["adjustment_amount"] = 0;
  record["balance"] = file.balance();
  record["average"] = file.average ? Json(*file.average) : Json(nullptr);
  // The label is null exactly when a numeric average is present, so only one of the two carries a
  // value.
  record["average_label"] = file.average ? Json(nullptr) : Json("Non calculée");
  record["attendance_rate"] = nullptr;
  // The dossier counts as complete when matricule, birth date, gender, the guardian's full name
  // and his phone are all non-empty; these texts are not trimmed, so whitespace counts as given.
  record["dossier_complete"] = !student.matricule.empty() && !student.birthDate.empty() &&
                               !student.gender.empty() && !row.guardianName.empty() &&
                               !student.guardian.phone.empty();

  // id, status and enrollment_type are written as strings even when blank; every other field
  // becomes null when blank.
  const auto enrollmentJson = [](const StudentFileEnrollment& enrollment) {
    return Json{{"id", enrollment.id},
                {"year_name", nullWhenBlank(enrollment.yearName)},
                {"class_name", nullWhenBlank(enrollment.className)},
                {"class_id", nullWhenBlank(enrollment.classId)},
                {"enrolled_on", nullWhenBlank(enrollment.enrolledOn)},
                {"ended_on", nullWhenBlank(enrollment.endedOn)},
                {"status", enrollment.status},
                {"exit_reason", nullWhenBlank(enrollment.exitReason)},
                {"enrollment_type", enrollment.enrollmentType}};
  };
  Json enrollments = Json::array();
  for (const StudentFileEnrollment& enrollment : file.enrollments) {
    enrollments.push_back(enrollmentJson(enrollment));
  }
  Json results = Json::array();
  for (const StudentSubjectResult& result : file.results) {
    // Each result keeps its coefficient, and a missing average or previous average becomes null.
    results.push_back({{"subject_id", result.subjectId},
                       {"subject_name", result.subjectName},
                       {"coefficient", result.coefficient},
                       {"average", result.average ? Json(*result.average) : Json(nullptr)},
                       {"previous_average",
                        result.previousAverage ? Json(*result.previousAverage) : Json(nullptr)}});
  }
  Json bulletins = Json::array();
  for (const StudentFileBulletin& bulletin : file.bulletins) {
    // generated_document_id is always null.
    bulletins.push_back({{"id", bulletin.id},
                         {"period_name", nullWhenBlank(bulletin.periodName)},
                         {"year_name", nullWhenBlank(bulletin.yearName)},
                         {"created_at", nullWhenBlank(bulletin.createdAt)},
                         {"generated_document_id", nullptr}});
  }
  Json payments = Json::array();
  for (const StudentFilePayment& payment : file.payments) {
    payments.push_back({{"id", payment.id},
                        {"receipt_number", nullWhenBlank(payment.receiptNumber)},
                        {"amount", payment.amount},
                        {"paid_on", nullWhenBlank(payment.paidOn)},
                        {"payment_method", payment.paymentMethod},
                        {"status", payment.status}});
  }
  Json fees = Json::array();
  for (const StudentFileFee& fee : file.fees) {
    fees.push_back({{"id", fee.id},
                    {"fee_plan_id", fee.feePlanId},
                    {"label", fee.label},
                    {"kind", nullWhenBlank(fee.kind)},
                    {"amount", fee.amount},
                    {"status", fee.status},
                    {"optional_selection", fee.optionalSelection}});
  }
  // gradingProfile goes through its own toJson overload, and the arrays are moved into the result.
  return Json{{"gradingProfile", toJson(file.gradingProfile)},
              {"record", std::move(record)},
              {"enrollments", std::move(enrollments)},
              {"results", std::move(results)},
              {"bulletins", std::move(bulletins)},
              {"payments", std::move(payments)},
              {"fees", std::move(fees)}};
}

}  // namespace vantrel
