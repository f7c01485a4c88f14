/*
 * Builds the fee-assignment record changes for an enrollment without writing them.
 * automaticFeeAssignments charges a new enrollment from the year's automatic plans, and
 * enrollmentTypeFeeChanges swaps the registration charge when the type changes.
 * hasPostedPaymentInYear is the check that runs before that swap. Both builders read the year's
 * plans and draw each new record id from the caller's RandomSource, so the order of calls on one
 * source decides the ids.
 */
#include "finance/fee_assignments.h"

#include "classes/record_writes.h"
#include "finance/fee_kinds.h"
#include "finance/payment_readers.h"

namespace vantrel {
namespace {

// Any type but re-registration, a blank one included, becomes registration.
std::string typeOrRegistration(std::string_view type) {
  return type == kReRegistrationFee ? std::string(kReRegistrationFee)
                                    : std::string(kRegistrationFee);
}

// Whether an active plan of the year charges the class automatically.
bool chargesClass(const FeePlanRecord& plan, std::string_view classId) {
  return plan.active() && plan.automatic && plan.listsClass(classId);
}

RecordChange newAssignment(const EnrollmentCharge& enrollment, const FeePlanRecord& plan,
                           RandomSource& random) {
  // The assigned amount is the plan's amount at the time of this call, stored on the new record.
  const std::string id = newUuid(random);
  return upsertRecord(kFeeAssignmentRecord, id,
                      Json{{"id", id},
                           {"schoolId", enrollment.schoolId},
                           {"schoolYearId", enrollment.yearId},
                           {"studentId", enrollment.studentId},
                           {"enrollmentId", enrollment.enrollmentId},
                           {"feePlanId", plan.id},
                           {"assignedAmount", plan.amount},
                           {"status", "active"}});
}

}  // namespace

std::vector<RecordChange> automaticFeeAssignments(const ReadView& view,
                                                  const EnrollmentCharge& enrollment,
                                                  RandomSource& random) {
  const std::string type = typeOrRegistration(enrollment.enrollmentType);
  std::vector<RecordChange> changes;
  for (const FeePlanRecord& plan : yearFeePlans(view, enrollment.yearId)) {
    if (!chargesClass(plan, enrollment.classId)) continue;
    // Non-registration plans are all charged, but of the two registration kinds only the one
    // matching the type is, so one call never charges both.
    if (isRegistrationKind(plan.kind) && plan.kind != type) continue;
    changes.push_back(newAssignment(enrollment, plan, random));
  }
  return changes;
}

std::vector<RecordChange> enrollmentTypeFeeChanges(const ReadView& view,
                                                   const EnrollmentCharge& newType,
                                                   RandomSource& random) {
  const std::string type = typeOrRegistration(newType.enrollmentType);
  const auto plans = yearFeePlanMap(view, newType.yearId);
  std::vector<RecordChange> changes;
  const auto assignments = yearFeeAssignments(view, newType.yearId);  // held for the loop
  for (const FeeAssignmentRecord& assignment : *assignments) {
    // Cancels by pupil and year, not by enrollment id, so every active registration charge the
    // pupil has that year is cancelled.
    if (assignment.studentId != newType.studentId || !assignment.active()) continue;
    const auto plan = plans->find(assignment.feePlanId);
    if (plan == plans->end() || !isRegistrationKind(plan->second.kind)) continue;
    // Starts from the record's stored data so that only the status changes.
    Json data = storedDataOf(view.record(kFeeAssignmentRecord, assignment.id));
    data["status"] = "cancelled";
    changes.push_back(upsertRecord(kFeeAssignmentRecord, assignment.id, std::move(data)));
  }
  // Only the first matching plan in yearFeePlans order is charged, even when several qualify. A
  // type with no plan for the class leaves the pupil with no registration charge.
  for (const FeePlanRecord& plan : yearFeePlans(view, newType.yearId)) {
    if (chargesClass(plan, newType.classId) && plan.kind == type) {
      changes.push_back(newAssignment(newType, plan, random));
      break;
    }
  }
  return changes;
}

bool hasPostedPaymentInYear(const ReadView& view, std::string_view studentId,
                            std::string_view yearId) {
  const auto payments = yearPostedPayments(view, yearId);  // held for the loop
  // True as soon as one posted payment of the year is the pupil's, whatever it paid for.
  for (const PaymentRecord& payment : *payments) {
    if (payment.studentId == studentId) return true;
  }
  return false;
}

}  // namespace vantrel
