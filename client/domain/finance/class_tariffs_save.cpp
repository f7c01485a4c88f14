/*
 * Plans, and then applies, the writes that save one class's tariff configuration for a school
 * year. planClassTariffSave first checks the permission, the open school, a year that is neither
 * closed nor archived, and a class of that year within the acting post's sections, then validates
 * the configuration. It compares the submitted lines with the class's active plans and may return
 * a tuition confirmation that carries no changes. Otherwise it builds one batch: the extra
 * mutations, then archives of removed plans and their unpaid assignments, then each plan upsert
 * followed by assignments for the class's active pupils. saveRemoteClassTariffConfiguration runs
 * this against the store's read view and applies the batch in one mutate call.
 */
#include "finance/class_tariffs_save.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "access/guards.h"
#include "access/permissions.h"
#include "access/post_scope.h"
#include "classes/class_records.h"
#include "finance/fee_kinds.h"
#include "finance/fee_plan_records.h"
#include "finance/payment_readers.h"
#include "records/accessors.h"
#include "support/text.h"
#include "support/user_error.h"
#include "teaching/teaching_records.h"
#include "years/school_years.h"

namespace vantrel {
namespace {

using IdSet = std::unordered_set<std::string>;

// The `student_enrollment` fields the save reads.
struct TariffEnrollment {
  std::string id;
  std::string studentId;
  std::string yearId;
  std::string classId;
  std::string status;
  std::string enrollmentType;
};

// Reads every enrollment record in the view, of any year and class; a missing status is read as
// "active".
std::vector<TariffEnrollment> schoolEnrollments(const ReadView& view) {
  std::vector<TariffEnrollment> enrollments;
  for (const RecordPtr& record : view.records(kEnrollmentRecord)) {
    const Json data = record->parsedData();
    std::string status = fieldText(data, {"status"});
    enrollments.push_back({.id = std::string(record->entityId()),
                           .studentId = fieldText(data, {"studentId"}),
                           .yearId = fieldText(data, {"schoolYearId"}),
                           .classId = fieldText(data, {"classId"}),
                           .status = status.empty() ? "active" : status,
                           .enrollmentType = fieldText(data, {"enrollmentType"})});
  }
  return enrollments;
}

// Empty when the year record is missing or has no startsOn.
std::string yearStart(const ReadView& view, std::string_view yearId) {
  const RecordPtr year = view.record(kYearRecordType, yearId);
  return year ? dataText(*year, {"startsOn"}) : "";
}

// The pupils of the class this year who were enrolled before: in another year that started
// earlier, or in any other year when this one has no start date.
IdSet returningStudents(const ReadView& view, const std::vector<TariffEnrollment>& enrollments,
                        std::string_view yearId) {
  const std::string startsOn = yearStart(view, yearId);
  std::unordered_map<std::string, std::string> starts;
  IdSet returning;
  for (const TariffEnrollment& other : enrollments) {
    // Enrollments of this same year never count, and neither do ones without a pupil id.
    if (other.yearId == yearId || other.studentId.empty()) continue;
    if (!startsOn.empty()) {
      // Caches each other year's start, so its record is read once however many enrollments point
      // to it.
      auto [at, added] = starts.try_emplace(other.yearId);
      if (added) at->second = yearStart(view, other.yearId);
      // Starts are compared as strings. An enrollment in a year with no start date, or one
      // starting on or after this year's start, does not make the pupil returning.
      if (at->second.empty() || at->second >= startsOn) continue;
    }
    returning.insert(other.studentId);
  }
  return returning;
}

// The ids of the assignments any payment of the year allocates to, whatever its status.
IdSet paidAssignments(const ReadView& view, std::string_view yearId) {
  // An assignment in this set is never archived by archiveUnpaid, whatever the state of the
  // payment that allocates to it.
  IdSet paid;
  for (const RecordPtr& record : view.records(kPaymentRecord)) {
    const PaymentRecord payment = readPayment(*record);
    if (payment.yearId != yearId) continue;
    for (const PaymentAllocation& allocation : payment.allocations) {
      if (!allocation.assignmentId.empty()) paid.insert(allocation.assignmentId);
    }
  }
  return paid;
}

RecordChange upsert(std::string_view entityType, std::string_view entityId, Json data) {
  return RecordChange{std::string(entityType), std::string(entityId), "upsert", std::move(data)};
}

// The stored record with `status` (and a reason) written over it.
RecordChange archived(const ReadView& view, std::string_view entityType, const std::string& id,
                      std::string_view reason = {}) {
  const RecordPtr record = view.record(entityType, id);
  // When the record is not in the view, an object carrying only the id is archived instead.
  Json data = record ? record->parsedData() : Json{{"id", id}};
  data["status"] = "archived";
  // The reason is written only when one is given; plan archives pass none.
  if (!reason.empty()) data["reason"] = std::string(reason);
  return upsert(entityType, id, std::move(data));
}

// The class the save is about, as the batch will leave it: the extra mutations' upsert of it,
// else its record. Null when neither has it.
std::optional<Json> classData(const ReadView& view, std::string_view schoolId,
                              std::string_view classId, const std::vector<RecordChange>& extras) {
  // Searched from the end, so the last upsert of the class in the batch wins. That data skips the
  // school check that stored records get below.
  for (auto change = extras.rbegin(); change != extras.rend(); ++change) {
    if (change->entityType == kClassRecord && change->entityId == classId &&
        change->operation == "upsert") {
      return change->data;
    }
  }
  const RecordPtr record = view.record(kClassRecord, classId);
  if (!record || !inSchool(*record, schoolId)) return std::nullopt;
  return record->parsedData();
}

Json planData(const std::string& planId, const ClassTariffConfiguration& configuration,
              const std::string& className, const TariffLine& line, const std::string& family) {
  Json installments = Json::array();
  for (size_t j = 0; j < line.installments.size(); ++j) {
    const TariffInstallment& due = line.installments[j];
    const std::string dueOn = trimmed(due.dueOn);
    // Positions are 1-based, so the third due date gets position 3; an empty due date is stored as
    // null.
    installments.push_back({{"id", feeInstallmentId(planId, 0, j)},
                            {"label", trimmed(due.label)},
                            {"amount", std::llround(due.amount)},
                            {"dueOn", dueOn.empty() ? Json() : Json(dueOn)},
                            {"position", j + 1}});
  }
  const std::string label = trimmed(line.label);
  // Amounts arrive as floating point and are stored rounded to whole units; llround sends halves
  // away from zero, so 1500.5 becomes 1501.
  const int64_t amount = std::llround(line.amount);
  // The plan holds one item carrying the whole amount and lists only this class; "mandatory"
  // mirrors whether the line is automatic.
  return Json{{"id", planId},
              {"schoolId", configuration.schoolId},
              {"schoolYearId", configuration.yearId},
              {"name", label + " · " + className},
              {"kind", line.kind},
              {"status", "active"},
              {"tariffScope", "class"},
              {"tariffClassId", configuration.classId},
              {"mandatory", line.automatic},
              {"classIds", Json::array({configuration.classId})},
              {"totalAmount", amount},
              {"items", Json::array({{{"id", feeItemId(planId, 0)},
                                      {"label", label},
                                      {"amount", amount},
                                      {"position", 1},
                                      {"installments", std::move(installments)}}})},
              {"tariffFamilyId", family}};
}

// Everything the writes of one save read, taken once.
struct SaveState {
  // Both existing and existingOrder point into the map held by `plans`, which this state keeps
  // alive. existingOrder keeps the year-list order in which left-out plans are later archived.
  std::unordered_map<std::string, const FeePlanRecord*> existing;  // active plans of the class
  std::vector<const FeePlanRecord*> existingOrder;
  std::shared_ptr<const std::unordered_map<std::string, FeePlanRecord>> plans;  // the year's
  std::shared_ptr<const std::vector<FeeAssignmentRecord>> assignments;          // the year's
  // Only active assignments, grouped by plan id, pointing into `assignments`.
  std::unordered_map<std::string, std::vector<const FeeAssignmentRecord*>> activeByPlan;
  IdSet paid;
  // Filled by archiveUnpaid, so the assignment loop treats these as no longer active.
  IdSet archivedNow;  // active assignments this save archives
};

// Counts distinct pupils: a pupil with active assignments on two of the plans counts once.
int64_t assignedStudents(const SaveState& state, const std::vector<const FeePlanRecord*>& plans) {
  IdSet students;
  for (const FeePlanRecord* plan : plans) {
    const auto found = state.activeByPlan.find(plan->id);
    if (found == state.activeByPlan.end()) continue;
    for (const FeeAssignmentRecord* assignment : found->second) {
      students.insert(assignment->studentId);
    }
  }
  return static_cast<int64_t>(students.size());
}

bool hasAssignments(const SaveState& state, const std::string& planId) {
  const auto found = state.activeByPlan.find(planId);
  return found != state.activeByPlan.end() && !found->second.empty();
}

// Archives the unpaid active assignments of the plan.
void archiveUnpaid(const ReadView& view, SaveState& state, const std::string& planId,
                   std::vector<RecordChange>& changes) {
  const auto found = state.activeByPlan.find(planId);
  if (found == state.activeByPlan.end()) return;
  for (const FeeAssignmentRecord* assignment : found->second) {
    // Paid assignments stay active; only unpaid ones are archived, with the reconfiguration
    // reason.
    if (state.paid.count(assignment->id)) continue;
    state.archivedNow.insert(assignment->id);
    changes.push_back(
        archived(view, kFeeAssignmentRecord, assignment->id, kTariffReconfiguredReason));
  }
}

// Empty for a plan id that is not among the year's plans.
std::string kindOfPlan(const SaveState& state, const std::string& planId) {
  const auto plan = state.plans->find(planId);
  return plan == state.plans->end() ? "" : plan->second.kind;
}

}  // namespace

ClassTariffChanges planClassTariffSave(const ReadView& view, std::string_view openSchoolId,
                                       const ClassTariffConfiguration& configuration,
                                       const ClassTariffSaveOptions& options,
                                       const std::optional<ActivePostContext>& acting,
                                       RandomSource& random) {
  // Checked before anything is read. The archive permission is required later, only when the save
  // removes or replaces a plan.
  requirePermission(acting, kFeesWrite);
  if (configuration.schoolId != openSchoolId) {
    throw UserError(std::string(kActiveSchoolChanged), "school_changed");
  }
  const std::string& yearId = configuration.yearId;
  const RecordPtr year = view.record(kYearRecordType, yearId);
  const std::string yearStatus = year ? dataText(*year, {"status"}) : "";
  // A missing year, a year of another school, and a closed or archived year all give the same
  // year_locked error.
  if (!year || !belongsToSchool(*year, openSchoolId) || yearStatus == "closed" ||
      yearStatus == "archived") {
    throw UserError(std::string(kTariffYearLocked), "year_locked");
  }
  // Includes the extra mutations, so a class created or changed in the same batch is seen as the
  // batch will leave it.
  const std::optional<Json> schoolClass =
      classData(view, openSchoolId, configuration.classId, options.extraMutations);
  // The section check passes when there is no class, no acting post or no section restriction; a
  // missing class is rejected on the next line anyway.
  const bool inSections = !schoolClass || !acting || !acting->sectionIds ||
                          isInActiveSections(*schoolClass, *acting->sectionIds);
  if (!schoolClass || fieldText(*schoolClass, {"schoolYearId"}) != yearId || !inSections) {
    throw UserError(std::string(kTariffClassInaccessible), "class_inaccessible");
  }
  const std::vector<std::string> messages = validateClassTariffConfiguration(configuration);
  // Only the first validation message is reported.
  if (!messages.empty()) throw UserError(messages.front(), std::string(kInvalidTariffCode));

  // 1–2: what is submitted against what the class has.
  SaveState state;
  state.plans = yearFeePlanMap(view, yearId);
  for (const FeePlanRecord& plan : yearFeePlans(view, yearId)) {
    if (!plan.active() || !plan.listsClass(configuration.classId)) continue;
    // Takes the pointer from the map the state keeps, not from the loop's element, so it stays
    // valid for the whole save.
    const FeePlanRecord* kept = &state.plans->at(plan.id);
    state.existing.emplace(plan.id, kept);
    state.existingOrder.push_back(kept);
  }
  state.assignments = yearFeeAssignments(view, yearId);
  for (const FeeAssignmentRecord& assignment : *state.assignments) {
    // Inactive assignments are left out here but still reach byStudent below.
    if (assignment.active()) state.activeByPlan[assignment.feePlanId].push_back(&assignment);
  }
  std::vector<const TariffLine*> submitted;
  IdSet submittedIds;
  for (const TariffLine* line : tariffLines(configuration)) {
    // A line whose amount is zero, negative or NaN is dropped. If it carried an id, its plan
    // becomes left out and is archived below, so clearing an amount removes that charge.
    if (!(line->amount > 0)) continue;
    if (!line->id.empty()) {
      // An id that is not an active plan of this class means the submitted configuration no longer
      // matches the stored plans.
      if (!state.existing.count(line->id)) {
        throw UserError(std::string(kTariffsChanged), "stale_tariff");
      }
      submittedIds.insert(line->id);
    }
    submitted.push_back(line);
  }

  // 3: what removes a plan or reaches pupils already charged.
  std::vector<const FeePlanRecord*> leftOut;
  for (const FeePlanRecord* plan : state.existingOrder) {
    if (!submittedIds.count(plan->id)) leftOut.push_back(plan);
  }
  // Changed plans without active assignments are not listed; they are later rewritten under their
  // own id.
  std::vector<const FeePlanRecord*> replaced;  // changed plans with assignments
  IdSet changedLines;
  for (const TariffLine* line : submitted) {
    if (line->id.empty()) continue;
    const FeePlanRecord* plan = state.existing.at(line->id);
    const TariffLine stored = tariffLineOfPlan(*plan);
    if (!tariffLineChanged(stored, *line)) continue;
    changedLines.insert(line->id);
    if (hasAssignments(state, plan->id)) replaced.push_back(plan);
  }
  if (!leftOut.empty() || !replaced.empty()) requirePermission(acting, kArchivesExecute);

  // The tuition of pupils already charged changes only once the user agreed.
  std::vector<const FeePlanRecord*> tuitionTouched;
  // Only tuition plans that are removed or replaced while pupils hold them need the user's
  // agreement.
  for (const auto* group : {&leftOut, &replaced}) {
    for (const FeePlanRecord* plan : *group) {
      if (plan->kind == kTuitionFee) tuitionTouched.push_back(plan);
    }
  }
  ClassTariffChanges planned;
  // Example: tuition is replaced while 12 distinct pupils hold it and no agreement was given. The
  // confirmation reports 12 and `changes` stays empty, so nothing is written, not even the extra
  // mutations.
  if (const int64_t count = assignedStudents(state, tuitionTouched);
      count > 0 && !options.applyTuitionChangeToStudents) {
    planned.confirmation = TuitionChangeConfirmation{
        .assignedStudentCount = count,
        .title = "Appliquer la nouvelle scolarité\u00a0?",
        .message = "La scolarité actuelle est déjà affectée à " + std::to_string(count) +
                   " élève(s). Vantrel conservera l’historique des montants et créera le "
                   "nouveau plan pour tous les élèves actuellement inscrits dans la classe.",
        .confirmLabel = "Appliquer à tous les élèves"};
    return planned;
  }

  // 4–6: payments, and who is returning.
  state.paid = paidAssignments(view, yearId);
  const std::vector<TariffEnrollment> enrollments = schoolEnrollments(view);
  const IdSet returning = returningStudents(view, enrollments, yearId);
  std::vector<const TariffEnrollment*> pupils;
  for (const TariffEnrollment& enrollment : enrollments) {
    // Only the class's active enrollments of this year receive new assignments.
    if (enrollment.yearId == yearId && enrollment.classId == configuration.classId &&
        enrollment.status == "active") {
      pupils.push_back(&enrollment);
    }
  }
  std::unordered_map<std::string, std::vector<const FeeAssignmentRecord*>> byStudent;
  for (const FeeAssignmentRecord& assignment : *state.assignments) {
    // Holds every assignment of the year, active or not, so archived ones still count for family
    // matching and for optional selections.
    byStudent[assignment.studentId].push_back(&assignment);
  }

  std::vector<RecordChange>& changes = planned.changes;
  // The extra mutations open the batch, ahead of every archive and upsert.
  changes = options.extraMutations;
  // 5: the plans left out.
  for (const FeePlanRecord* plan : leftOut) {
    // Unpaid assignments are archived before the plan itself; paid ones stay active on the
    // archived plan.
    archiveUnpaid(view, state, plan->id, changes);
    changes.push_back(archived(view, kFeePlanRecord, plan->id));
  }
  std::string className = trimmed(fieldText(*schoolClass, {"name"}));
  // Falls back to the submitted name when the class data has no name.
  if (className.empty()) className = trimmed(configuration.className);

  // 7–8: each charge, then its pupils.
  for (const TariffLine* line : submitted) {
    const FeePlanRecord* existing = line->id.empty() ? nullptr : state.existing.at(line->id);
    // An unchanged line writes nothing and creates no assignments, even for pupils who lack one.
    if (existing && !changedLines.count(existing->id)) continue;
    std::string planId;
    // A changed plan with assignments is archived and replaced under a new id, so its assignments
    // stay on the old plan. Without assignments it is overwritten under its own id, and a line
    // without an id gets a new one.
    if (existing && hasAssignments(state, existing->id)) {
      archiveUnpaid(view, state, existing->id, changes);
      changes.push_back(archived(view, kFeePlanRecord, existing->id));
      planId = newUuid(random);
    } else {
      planId = existing ? existing->id : newUuid(random);
    }
    // A replacement keeps the old plan's family, while a brand-new plan starts a family named by
    // its own id; assignments are matched to the line through this family.
    const std::string family = existing ? existing->family() : planId;
    changes.push_back(
        upsert(kFeePlanRecord, planId, planData(planId, configuration, className, *line, family)));

    for (const TariffEnrollment* pupil : pupils) {
      std::vector<const FeeAssignmentRecord*> sameFamily;
      bool keepsPaid = false;
      bool selected = false;
      bool otherPlanOfKind = false;
      for (const FeeAssignmentRecord* assignment : byStudent[pupil->studentId]) {
        // Assignments archived earlier in this batch count as inactive, even though the view still
        // shows them active.
        const bool active = assignment->active() && !state.archivedNow.count(assignment->id);
        if (assignmentFamily(*assignment, *state.plans) == family) {
          // An optional line reaches a pupil only if some assignment of the family, of any
          // enrollment or status, was an optional selection; a new optional line therefore assigns
          // nobody.
          selected = selected || assignment->optionalSelection;
          if (assignment->enrollmentId == pupil->id) {
            sameFamily.push_back(assignment);
            // Only a paid assignment that is still active and tied to this enrollment stops the
            // pupil from being charged again.
            keepsPaid = keepsPaid || (active && state.paid.count(assignment->id));
          }
        }
        // The pupil is skipped when an active plan of the same non-extra kind already charges
        // them, other than this plan or the one it replaces.
        if (active && line->kind != kExtraFee && assignment->feePlanId != planId &&
            (!existing || assignment->feePlanId != existing->id) &&
            kindOfPlan(state, assignment->feePlanId) == line->kind) {
          otherPlanOfKind = true;
        }
      }
      // An enrollment type that is a registration kind is used as is; otherwise a pupil enrolled
      // in an earlier year counts as re-registration and anyone else as registration.
      const std::string type =
          isRegistrationKind(pupil->enrollmentType)
              ? pupil->enrollmentType
              : std::string(returning.count(pupil->studentId) ? kReRegistrationFee
                                                              : kRegistrationFee);
      // Example: a returning pupil whose enrollment has no registration type is typed
      // re-registration, so a registration line skips them and a re-registration line charges
      // them.
      if (keepsPaid || (!line->automatic && !selected) ||
          (line->kind == kRegistrationFee && type == kReRegistrationFee) ||
          (line->kind == kReRegistrationFee && type == kRegistrationFee) || otherPlanOfKind) {
        continue;
      }
      Json replaces = Json::array();
      // Lists this enrollment's earlier assignments of the family, archived ones included, as the
      // ones this assignment replaces.
      for (const FeeAssignmentRecord* assignment : sameFamily) replaces.push_back(assignment->id);
      const std::string id = newUuid(random);
      changes.push_back(upsert(kFeeAssignmentRecord, id,
                               Json{{"id", id},
                                    {"schoolId", configuration.schoolId},
                                    {"schoolYearId", yearId},
                                    {"studentId", pupil->studentId},
                                    {"enrollmentId", pupil->id},
                                    {"feePlanId", planId},
                                    {"assignedAmount", std::llround(line->amount)},
                                    {"optionalSelection", !line->automatic},
                                    {"replacesAssignmentIds", std::move(replaces)},
                                    {"status", "active"}}));
    }
  }
  return planned;
}

std::optional<TuitionChangeConfirmation> saveRemoteClassTariffConfiguration(
    WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
    const ClassTariffConfiguration& configuration, const ClassTariffSaveOptions& options,
    RandomSource& random) {
  const WorkspacePtr workspace = store.workspace();
  // Nothing can be planned without an open school.
  if (!workspace) throw UserError("Aucun établissement n’est ouvert.", "no_school");
  ClassTariffChanges planned = planClassTariffSave(store.readView(), workspace->schoolId,
                                                   configuration, options, acting, random);
  // A pending confirmation is returned and nothing is written until a save with
  // applyTuitionChangeToStudents set.
  if (planned.confirmation) return planned.confirmation;
  // An empty batch skips the store call; the result is empty either way.
  if (!planned.changes.empty()) store.mutate(planned.changes);
  return std::nullopt;
}

Json toJson(const TuitionChangeConfirmation& confirmation) {
  // Keys are camelCase, matching the field names.
  return Json{{"assignedStudentCount", confirmation.assignedStudentCount},
              {"title", confirmation.title},
              {"message", confirmation.message},
              {"confirmLabel", confirmation.confirmLabel}};
}

}  // namespace vantrel
