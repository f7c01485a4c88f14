/*
 * Lists the optional fee plans a pupil can still take in a school year, and plans or writes the
 * assignment that gives one of them. listOptionalFees checks the year status, the pupil's active
 * enrollment and his held assignments, then filters the year's plans. planOptionalFeeAssignment
 * checks permission and school scope and returns the existing assignment when there is one.
 * Otherwise it confirms the plan is still offered through listOptionalFees and builds one upsert
 * under a deterministic id. assignRemoteOptionalFee plans against the store's read view, checks
 * the open school again, and only then mutates.
 */
#include "finance/optional_fees.h"

#include <unordered_set>

#include "access/guards.h"
#include "classes/record_writes.h"
#include "finance/fee_plan_records.h"
#include "records/accessors.h"
#include "support/crypto.h"
#include "support/user_error.h"
#include "teaching/teaching_records.h"
#include "years/school_years.h"

namespace vantrel {
namespace {

// The enrollment's entity id feeds the derived assignment id, and its class id decides which plans
// are offered.
struct ActiveEnrollmentOf {
  std::string id;
  std::string classId;
};

// Returns the first enrollment, in view order, whose year (read from schoolYearId or yearId),
// student and status "active" all match; any later matches are ignored.
std::optional<ActiveEnrollmentOf> activeEnrollment(const ReadView& view, std::string_view yearId,
                                                   std::string_view studentId) {
  for (const RecordPtr& enrollment : view.records(kEnrollmentRecord)) {
    const Json data = enrollment->parsedData();
    if (fieldText(data, {"schoolYearId", "yearId"}) == yearId &&
        fieldText(data, {"studentId"}) == studentId && fieldText(data, {"status"}) == "active") {
      return ActiveEnrollmentOf{std::string(enrollment->entityId()), fieldText(data, {"classId"})};
    }
  }
  return std::nullopt;
}

// The pupil's active assignment of the plan this year, or "".
std::string heldAssignment(const ReadView& view, std::string_view yearId,
                           std::string_view studentId, std::string_view planId) {
  // The result is kept in a local so the assignment list stays alive while the loop walks it.
  const auto heldYearFeeAssignments = yearFeeAssignments(view, yearId);
  for (const FeeAssignmentRecord& assignment : *heldYearFeeAssignments) {
    if (assignment.active() && assignment.studentId == studentId &&
        assignment.feePlanId == planId) {
      return assignment.id;
    }
  }
  return "";
}

}  // namespace

std::string optionalFeeAssignmentId(std::string_view schoolId, std::string_view enrollmentId,
                                    std::string_view feePlanId) {
  // Changing the key's elements, their order or the dump options below would change every derived
  // id, so the same gift made on two devices would no longer land on one record.
  const Json key = Json::array({"vantrel-optional-fee", std::string(schoolId),
                                std::string(enrollmentId), std::string(feePlanId)});
  // Dumped compact (no indentation), with non-ASCII text kept as-is, so the hashed text depends
  // only on the four values.
  return nameBasedUuid(key.dump(-1, ' ', false));
}

std::vector<OptionalFee> listOptionalFees(const ReadView& view, std::string_view yearId,
                                          std::string_view studentId) {
  const RecordPtr year = view.record(kYearRecordType, yearId);
  if (!year) return {};
  const std::string yearStatus = dataText(*year, {"status"});
  // Closed and archived years offer nothing; any other status, including an empty one, passes.
  if (yearStatus == "closed" || yearStatus == "archived") return {};
  const std::optional<ActiveEnrollmentOf> enrollment = activeEnrollment(view, yearId, studentId);
  // The enrollment's class must also exist in the view, otherwise no plan can be matched to it.
  if (!enrollment || !view.record(kClassRecord, enrollment->classId)) return {};
  const auto plans = yearFeePlanMap(view, yearId);
  std::unordered_set<std::string> held;
  const auto heldYearFeeAssignments = yearFeeAssignments(view, yearId);
  for (const FeeAssignmentRecord& assignment : *heldYearFeeAssignments) {
    if (!assignment.active() || assignment.studentId != studentId) continue;
    held.insert(assignment.feePlanId);
    // The plan's family is recorded as well, so a plan sharing a family with a held assignment is
    // not offered.
    held.insert(assignmentFamily(assignment, *plans));
  }
  std::vector<OptionalFee> fees;
  for (const FeePlanRecord& plan : yearFeePlans(view, yearId)) {
    if (!plan.active() || !plan.optional() || !plan.listsClass(enrollment->classId)) continue;
    // Plans with a zero or negative amount are never offered.
    if (held.contains(plan.id) || held.contains(plan.family()) || plan.amount <= 0) continue;
    fees.push_back({plan.id, plan.name, plan.amount});
  }
  return fees;
}

OptionalFeeChanges planOptionalFeeAssignment(const ReadView& view, std::string_view openSchoolId,
                                             std::string_view schoolId, std::string_view yearId,
                                             std::string_view studentId, std::string_view planId,
                                             const std::optional<ActivePostContext>& acting) {
  // Permission is checked before anything is read, so an unauthorised post fails even when the fee
  // is already held.
  requirePermission(acting, kFeesWrite);
  if (schoolId.empty() || schoolId != openSchoolId) {
    throw UserError(std::string(kActiveSchoolChanged), "scope_changed");
  }
  // Being idempotent, this returns the held id with no changes; it runs before the enrollment
  // check, so a held assignment is returned even when the enrollment is no longer active.
  if (std::string held = heldAssignment(view, yearId, studentId, planId); !held.empty()) {
    return {std::move(held), {}};
  }
  const std::optional<ActiveEnrollmentOf> enrollment = activeEnrollment(view, yearId, studentId);
  if (!enrollment) throw UserError(std::string(kNoActiveEnrollment), "not_found");
  std::optional<OptionalFee> fee;
  // Availability reuses the full listing, so gifts follow the same year, class, family and amount
  // rules as the list shown to the user.
  for (const OptionalFee& offered : listOptionalFees(view, yearId, studentId)) {
    if (offered.id == planId) fee = offered;
  }
  if (!fee) throw UserError(std::string(kOptionalFeeUnavailable), "unavailable");
  // Same school, enrollment and plan give the same id, so a repeated gift overwrites one record
  // instead of adding a second.
  const std::string id = optionalFeeAssignmentId(schoolId, enrollment->id, planId);
  // assignedAmount copies the plan amount as it stands when the gift is planned.
  return {id,
          {upsertRecord(kFeeAssignmentRecord, id,
                        Json{{"id", id},
                             {"schoolId", std::string(schoolId)},
                             {"schoolYearId", std::string(yearId)},
                             {"studentId", std::string(studentId)},
                             {"enrollmentId", enrollment->id},
                             {"feePlanId", std::string(planId)},
                             {"assignedAmount", fee->amount},
                             {"optionalSelection", true},
                             {"status", "active"}})}};
}

std::string assignRemoteOptionalFee(WorkspaceStore& store,
                                    const std::optional<ActivePostContext>& acting,
                                    std::string_view schoolId, std::string_view yearId,
                                    std::string_view studentId, std::string_view planId) {
  OptionalFeeChanges planned = planOptionalFeeAssignment(
      store.readView(), openSchoolOf(store), schoolId, yearId, studentId, planId, acting);
  // No changes means the pupil already holds the plan, so nothing is written and the school is not
  // checked again.
  if (planned.changes.empty()) return planned.id;
  // The school may have changed while the plan was made: checked again before the write.
  if (openSchoolOf(store) != schoolId) {
    throw UserError(std::string(kActiveSchoolChanged), "scope_changed");
  }
  store.mutate(planned.changes);
  return planned.id;
}

}  // namespace vantrel
