/*
 * Checks, saves and presents fee plans for a school year. validateFeePlanDraft collects French
 * messages; planFeePlanSave enforces permission, the first message, the year and school of an
 * existing plan, and a lock once the plan has active assignments. It then returns one upsert,
 * which saveRemoteFeePlan applies to the store. PlanFigures gathers the year's assignments,
 * enrollments and posted payments once, so listFeePlans and getFeePlan can give each plan its
 * counts and paid amount. feePlanFormData turns a stored plan back into an editable draft.
 */
#include "finance/fee_plans.h"

#include <cmath>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "access/guards.h"
#include "classes/class_order.h"
#include "classes/record_writes.h"
#include "finance/fee_kinds.h"
#include "finance/payment_readers.h"
#include "records/accessors.h"
#include "records/derived_values.h"
#include "support/calendar_date.h"
#include "support/text.h"
#include "support/user_error.h"
#include "teaching/teaching_records.h"

namespace vantrel {
namespace {

// Rejects 0, negatives, fractions such as 1.5, and NaN or infinities.
bool isPositiveWhole(double amount) {
  return std::isfinite(amount) && std::floor(amount) == amount && amount > 0;
}

// A number as a script prints it, without grouping: 150000, 1.5, NaN.
std::string plainNumber(double value) {
  // Whole values under 1e15 print as integers, so 150000.0 gives "150000". Other values use 15
  // significant digits, so 1.5 gives "1.5".
  if (std::isnan(value)) return "NaN";
  if (std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 1e15) {
    return std::to_string(std::llround(value));
  }
  std::ostringstream text;
  text.precision(15);
  text << value;
  return text.str();
}

// Non-finite amounts become 0; others round half away from zero, so 1500.5 gives 1501.
int64_t whole(double amount) {
  return std::isfinite(amount) ? std::llround(amount) : 0;
}

// Keeps the first occurrence of each id in its original order. The same list serves the duplicate
// check in validation and the `classIds` that are written.
std::vector<std::string> firstOccurrences(const std::vector<std::string>& ids) {
  std::vector<std::string> unique;
  std::unordered_set<std::string> seen;
  for (const std::string& id : ids) {
    if (seen.insert(id).second) unique.push_back(id);
  }
  return unique;
}

// Ids come again from the plan id and each index on every save. Ids from an earlier save are
// replaced, and reordering lines renumbers them. Labels are trimmed, a blank due date is stored as
// null, and positions are 1-based.
Json itemsJson(std::string_view planId, const std::vector<FeePlanDraftItem>& items) {
  Json lines = Json::array();
  for (size_t i = 0; i < items.size(); ++i) {
    const FeePlanDraftItem& item = items[i];
    Json installments = Json::array();
    for (size_t j = 0; j < item.installments.size(); ++j) {
      const FeePlanDraftInstallment& due = item.installments[j];
      const std::string dueOn = trimmed(due.dueOn);
      installments.push_back({{"id", feeInstallmentId(planId, i, j)},
                              {"label", trimmed(due.label)},
                              {"amount", whole(due.amount)},
                              {"dueOn", dueOn.empty() ? Json(nullptr) : Json(dueOn)},
                              {"position", j + 1}});
    }
    lines.push_back({{"id", feeItemId(planId, i)},
                     {"label", trimmed(item.label)},
                     {"amount", whole(item.amount)},
                     {"position", i + 1},
                     {"installments", std::move(installments)}});
  }
  return lines;
}

// The shared pointer is held in a local for the whole loop. A temporary would be freed before
// iteration when the view keeps no derived values.
int64_t activeAssignmentsOf(const ReadView& view, std::string_view yearId,
                            std::string_view planId) {
  int64_t count = 0;
  const auto heldYearFeeAssignments = yearFeeAssignments(view, yearId);
  for (const FeeAssignmentRecord& assignment : *heldYearFeeAssignments) {
    if (assignment.active() && assignment.feePlanId == planId) ++count;
  }
  return count;
}

using PupilsByClass = std::unordered_map<std::string, std::unordered_set<std::string>>;

// The distinct pupils actively enrolled in each class of the year. Kept while the enrollments
// stay the same.
std::shared_ptr<const PupilsByClass> enrolledByClass(const ReadView& view,
                                                     std::string_view yearId) {
  // The key includes the year and the value is rebuilt when enrollments change. Only status
  // exactly "active" counts. The sets count a pupil enrolled twice in one class once, and an
  // enrollment without a class goes under "".
  return view.derived<PupilsByClass>(
      "finance.enrolledByClass:" + std::string(yearId), {kEnrollmentRecord}, [&] {
        PupilsByClass byClass;
        for (const RecordPtr& enrollment : view.records(kEnrollmentRecord)) {
          const Json data = enrollment->parsedData();
          if (fieldText(data, {"schoolYearId", "yearId"}) != yearId ||
              fieldText(data, {"status"}) != "active") {
            continue;
          }
          byClass[fieldText(data, {"classId"})].insert(fieldText(data, {"studentId"}));
        }
        return byClass;
      });
}

// The figures of every plan of the year, computed together: they share the year's
// assignments, enrollments and payments.
class PlanFigures {
 public:
  // Every assignment, whatever its status, maps to its plan, so money allocated to a cancelled
  // assignment still counts for its plan. Only active assignments are counted. If any payment
  // carries allocations, all plans are paid from allocations, and payments without allocations
  // then count for no plan. An allocation whose assignment is unknown falls back to its own
  // `feePlanId`; an empty plan id is dropped.
  PlanFigures(const ReadView& view, std::string_view yearId)
      : enrolled_(enrolledByClass(view, yearId)), payments_(yearPostedPayments(view, yearId)) {
    const auto heldYearFeeAssignments = yearFeeAssignments(view, yearId);
    for (const FeeAssignmentRecord& assignment : *heldYearFeeAssignments) {
      planOfAssignment_[assignment.id] = assignment.feePlanId;
      if (assignment.active()) ++activeByPlan_[assignment.feePlanId];
    }
    for (const PaymentRecord& payment : *payments_) {
      if (payment.allocations.empty()) continue;
      withAllocations_ = true;
      for (const PaymentAllocation& allocation : payment.allocations) {
        const auto plan = planOfAssignment_.find(allocation.assignmentId);
        const std::string& planId =
            plan != planOfAssignment_.end() ? plan->second : allocation.feePlanId;
        if (!planId.empty()) allocatedByPlan_[planId] += allocation.amount;
      }
    }
  }

  // Rows are built only from the figures gathered in the constructor.
  FeePlanRow row(const FeePlanRecord& plan) const {
    FeePlanRow row{.id = plan.id,
                   .name = plan.name,
                   .kind = plan.kind,
                   .status = plan.status,
                   .version = plan.version,
                   .totalAmount = plan.amount,
                   .classIds = plan.classIds,
                   .classCount = static_cast<int64_t>(plan.classIds.size()),
                   .installmentCount = static_cast<int64_t>(plan.installmentCount()),
                   .createdAt = plan.createdAt,
                   .automatic = plan.automatic};
    const auto active = activeByPlan_.find(plan.id);
    row.assignmentCount = active == activeByPlan_.end() ? 0 : active->second;
    const std::unordered_set<std::string> students = studentsOf(plan);
    // A plan with active assignments, or an optional plan, counts its assignments. An optional
    // plan with none shows 0 rather than every pupil of its classes. Otherwise the distinct pupils
    // of its classes count: classes of 20 and 15 pupils give 35, and 30 assignments later the
    // count is 30.
    row.studentCount = row.assignmentCount > 0 || plan.optional()
                           ? row.assignmentCount
                           : static_cast<int64_t>(students.size());
    if (withAllocations_) {
      const auto paid = allocatedByPlan_.find(plan.id);
      row.paidAmount = paid == allocatedByPlan_.end() ? 0 : paid->second;
    } else {
      // Without allocations, every posted payment of a pupil in the plan's classes counts in full.
      // A pupil covered by two plans counts in each.
      for (const PaymentRecord& payment : *payments_) {
        if (students.contains(payment.studentId)) row.paidAmount += payment.amount;
      }
    }
    return row;
  }

 private:
  // A pupil in two of the plan's classes is counted once; a class with no active enrollment adds
  // nothing.
  std::unordered_set<std::string> studentsOf(const FeePlanRecord& plan) const {
    std::unordered_set<std::string> students;
    for (const std::string& classId : plan.classIds) {
      const auto found = enrolled_->find(classId);
      if (found != enrolled_->end()) students.insert(found->second.begin(), found->second.end());
    }
    return students;
  }

  std::shared_ptr<const PupilsByClass> enrolled_;
  std::shared_ptr<const std::vector<PaymentRecord>> payments_;
  std::unordered_map<std::string, std::string> planOfAssignment_;
  std::unordered_map<std::string, int64_t> activeByPlan_;
  std::unordered_map<std::string, int64_t> allocatedByPlan_;
  bool withAllocations_ = false;
};

}  // namespace

std::vector<std::string> validateFeePlanDraft(const FeePlanDraft& draft) {
  std::vector<std::string> messages;
  // Messages keep their first-seen order, and a repeated text appears once. Instalment messages
  // number within their line, so a blank first instalment label on two lines gives a single
  // message.
  const auto add = [&messages](std::string message) {
    if (std::find(messages.begin(), messages.end(), message) == messages.end()) {
      messages.push_back(std::move(message));
    }
  };
  // Counts characters of the trimmed name through characterCount, so a name such as "Éco" is three
  // characters.
  if (characterCount(trimmed(draft.name)) < 3) {
    add("Le nom du plan doit contenir au moins 3 caractères.");
  }
  if (!isFeeKind(draft.kind)) add("Le type de frais est invalide.");
  if (draft.status != "draft" && draft.status != "active") add("Le statut du plan est invalide.");
  if (draft.items.empty()) add("Ajoutez au moins une ligne de frais.");
  for (size_t i = 0; i < draft.items.size(); ++i) {
    const FeePlanDraftItem& item = draft.items[i];
    const std::string n = std::to_string(i + 1);
    const std::string label = trimmed(item.label);
    if (label.empty()) add("Le libellé de la ligne " + n + " est obligatoire.");
    if (!isPositiveWhole(item.amount)) {
      add("Le montant de la ligne " + n + " doit être un entier FCFA positif.");
    }
    double sum = 0;
    for (size_t k = 0; k < item.installments.size(); ++k) {
      const FeePlanDraftInstallment& due = item.installments[k];
      const std::string number = std::to_string(k + 1);
      if (trimmed(due.label).empty()) {
        add("Le libellé de l’échéance " + number + " est obligatoire.");
      }
      if (!isPositiveWhole(due.amount)) {
        add("Le montant de l’échéance " + number + " doit être positif.");
      }
      const std::string dueOn = trimmed(due.dueOn);
      if (!dueOn.empty() && !isIsoDate(dueOn)) {
        add("La date de l’échéance " + number + " est invalide.");
      }
      sum += due.amount;
    }
    // A line of 150000 with instalments of 100000 and 40000 gives "… doivent totaliser exactement
    // 150000 F." A line without instalments is not checked. A blank label is named "ligne n"
    // instead.
    if (!item.installments.empty() && !(sum == item.amount)) {
      add("Les échéances de « " + (label.empty() ? "ligne " + n : label) +
          " » doivent totaliser exactement " + plainNumber(item.amount) + " F.");
    }
  }
  if (firstOccurrences(draft.classIds).size() != draft.classIds.size()) {
    add("Une classe ne peut être sélectionnée qu’une seule fois.");
  }
  if (draft.status == "active" && draft.classIds.empty()) {
    add("Un plan actif doit être affecté à au moins une classe.");
  }
  return messages;
}

FeePlanChanges planFeePlanSave(const ReadView& view, std::string_view schoolId,
                               std::string_view yearId, const FeePlanDraft& draft,
                               const std::optional<ActivePostContext>& acting,
                               RandomSource& random) {
  // Permission is checked before validation, so an unauthorised caller never sees validation
  // messages.
  requirePermission(acting, kFeesWrite);
  const std::vector<std::string> messages = validateFeePlanDraft(draft);
  // Only the first message is thrown, with the invalid-plan code; the form can show the full list
  // from validateFeePlanDraft.
  if (!messages.empty()) throw UserError(messages.front(), std::string(kInvalidFeePlanCode));
  const std::string id = draft.id.empty() ? newUuid(random) : trimmed(draft.id);
  RecordPtr stored;
  // An existing id must name a plan of this school and year; otherwise the error is not_found. A
  // plan with any active assignment cannot be edited.
  if (!draft.id.empty()) {
    stored = view.record(kFeePlanRecord, id);
    if (!stored || !inSchool(*stored, schoolId) ||
        dataText(*stored, {"schoolYearId", "yearId"}) != yearId) {
      throw UserError(std::string(kFeePlanNotFound), "not_found");
    }
    if (activeAssignmentsOf(view, yearId, id) > 0) {
      throw UserError(std::string(kFeePlanLocked), "fee_plan_locked");
    }
  }
  // The new data starts from the stored data, so fields this save does not write, such as
  // `mandatory` or the tariff fields, keep their values on an existing plan.
  Json data = storedDataOf(stored);
  int64_t total = 0;
  // The total is the sum of the rounded line amounts: 100000 and 25000 store 125000, which
  // readFeePlan then prefers over summing the lines.
  for (const FeePlanDraftItem& item : draft.items) total += whole(item.amount);
  writeField(data, "id", id);
  writeField(data, "schoolId", std::string(schoolId));
  writeField(data, "schoolYearId", std::string(yearId));
  writeField(data, "name", trimmed(draft.name));
  writeField(data, "kind", draft.kind);
  writeField(data, "status", draft.status);
  writeField(data, "classIds", firstOccurrences(draft.classIds));
  writeField(data, "items", itemsJson(id, draft.items));
  writeField(data, "totalAmount", total);
  // Nothing is written here; the caller applies the single upsert.
  return {id, {upsertRecord(kFeePlanRecord, id, std::move(data))}};
}

std::string saveRemoteFeePlan(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                              std::string_view yearId, const FeePlanDraft& draft,
                              RandomSource& random) {
  const std::string schoolId = openSchoolOf(store);
  // A failed check throws before mutate, so the store is left as it was.
  FeePlanChanges planned =
      planFeePlanSave(store.readView(), schoolId, yearId, draft, acting, random);
  store.mutate(planned.changes);
  return planned.id;
}

std::vector<FeePlanRow> listFeePlans(const ReadView& view, std::string_view yearId) {
  // The figures are built once and reused for every row. Rows follow record order and include
  // plans of any status.
  const PlanFigures figures(view, yearId);
  std::vector<FeePlanRow> rows;
  for (const FeePlanRecord& plan : yearFeePlans(view, yearId)) rows.push_back(figures.row(plan));
  return rows;
}

std::optional<FeePlanDetail> getFeePlan(const ReadView& view, std::string_view planId,
                                        std::string_view yearId) {
  const RecordPtr record = view.record(kFeePlanRecord, planId);
  if (!record) return std::nullopt;
  FeePlanRecord plan = readFeePlan(*record);
  if (plan.yearId != yearId) return std::nullopt;
  FeePlanDetail detail{.row = PlanFigures(view, yearId).row(plan)};
  for (const std::string& classId : plan.classIds) {
    // Class ids with no class record are skipped, so `classes` can be shorter than the row's
    // `classIds`.
    if (const RecordPtr cls = view.record(kClassRecord, classId)) {
      detail.classes.push_back({classId, dataText(*cls, {"name"})});
    }
  }
  detail.items = std::move(plan.items);
  return detail;
}

std::string feePlanLockMessage(int64_t assignmentCount) {
  return std::to_string(assignmentCount) +
         " élève(s) sont affectés. Consultez ce plan et créez-en un nouveau pour changer les "
         "montants.";
}

FeePlanForm feePlanFormData(const ReadView& view, std::string_view planId,
                            std::string_view yearId) {
  FeePlanForm form;
  if (planId.empty()) {
    // A new plan starts with one "Scolarité" line of amount 0. It fails validation until an amount
    // is entered.
    form.draft.items = {{"Scolarité", 0, {}}};
    return form;
  }
  const RecordPtr record = view.record(kFeePlanRecord, planId);
  if (!record) throw UserError(std::string(kFeePlanNotFound), "not_found");
  const FeePlanRecord plan = readFeePlan(*record);
  if (plan.yearId != yearId) throw UserError(std::string(kFeePlanNotFound), "not_found");
  form.draft.id = plan.id;
  form.draft.name = plan.name;
  form.draft.kind = plan.kind;
  // Any status other than "active" opens as draft, since the draft accepts only those two.
  form.draft.status = plan.active() ? "active" : "draft";
  form.draft.classIds = plan.classIds;
  for (const FeePlanItem& item : plan.items) {
    // Stored ids are not carried into the draft: itemsJson derives them again on save.
    FeePlanDraftItem line{.label = item.label, .amount = static_cast<double>(item.amount)};
    for (const FeeInstallment& due : item.installments) {
      line.installments.push_back(
          {.label = due.label, .amount = static_cast<double>(due.amount), .dueOn = due.dueOn});
    }
    form.draft.items.push_back(std::move(line));
  }
  // The count lets the form warn that the plan is locked, through feePlanLockMessage.
  form.assignmentCount = activeAssignmentsOf(view, yearId, plan.id);
  return form;
}

std::vector<FeePlanClassChoice> listFeePlanClasses(const ReadView& view, std::string_view schoolId,
                                                   std::string_view yearId) {
  std::vector<FeePlanClassChoice> choices;
  for (const ClassRecord& cls : yearClasses(view, schoolId, yearId)) {
    choices.push_back({cls.id, cls.name, cls.level});
  }
  // The choices are ordered by sortClasses, keyed on class name and level.
  sortClasses(
      choices, [](const FeePlanClassChoice& c) -> const std::string& { return c.name; },
      [](const FeePlanClassChoice& c) -> const std::string& { return c.level; });
  return choices;
}

}  // namespace vantrel
