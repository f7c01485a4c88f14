/*
 * Reads `fee_plan` and `student_fee_assignment` records into typed structs, filling gaps from the
 * record itself: derived ids and labels for lines and instalments, a tuition kind, a draft or
 * active status, and an amount summed from the lines. readFeePlan and readFeeAssignment parse one
 * record each. The year helpers run them over every record of a type, keep the result as a derived
 * value on the view, and rebuild it when those records change. assignmentFamily joins an
 * assignment to the plan map built by yearFeePlanMap.
 */
#include "finance/fee_plan_records.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "finance/fee_kinds.h"
#include "records/accessors.h"
#include "records/derived_values.h"

namespace vantrel {
namespace {

// Only an empty text takes the fallback; any non-empty text is returned as given.
std::string textOr(std::string text, std::string_view fallback) {
  return text.empty() ? std::string(fallback) : text;
}

// Keeps the first occurrence of each id in its original order: ["a","b","a"] gives ["a","b"]. The
// strings are moved out of the by-value copy.
std::vector<std::string> withoutDuplicates(std::vector<std::string> ids) {
  std::vector<std::string> unique;
  std::unordered_set<std::string> seen;
  for (std::string& id : ids) {
    if (seen.insert(id).second) unique.push_back(std::move(id));
  }
  return unique;
}

// A missing, non-numeric, zero or negative position gives the fallback. A float is rounded first,
// so 2.6 gives 3 and 0.4 gives the fallback.
int storedPosition(const Json& object, int fallback) {
  const int64_t position = wholeAmount(dataValue(object, {"position"}).value_or(Json(nullptr)));
  return position > 0 ? static_cast<int>(position) : fallback;
}

// A missing or non-array `items` gives no lines. Entries that are not objects are skipped and do
// not advance `index` or `k`. So for [obj, "x", obj] the derived ids end in :item:0 and :item:1,
// and the default positions are 1 and 2.
std::vector<FeePlanItem> readItems(std::string_view planId, const Json& data) {
  std::vector<FeePlanItem> items;
  const std::optional<Json> stored = dataValue(data, {"items"});
  if (!stored || !stored->is_array()) return items;
  size_t index = 0;
  for (const Json& line : *stored) {
    if (!line.is_object()) continue;
    FeePlanItem item;
    item.id = textOr(fieldText(line, {"id"}), feeItemId(planId, index));
    item.label = textOr(fieldText(line, {"label"}), "Frais");
    item.amount = wholeAmount(dataValue(line, {"amount"}).value_or(Json(nullptr)));
    item.position = storedPosition(line, static_cast<int>(index) + 1);
    if (const std::optional<Json> list = dataValue(line, {"installments"});
        list && list->is_array()) {
      size_t k = 0;
      for (const Json& due : *list) {
        if (!due.is_object()) continue;
        item.installments.push_back(
            {.id = textOr(fieldText(due, {"id"}), feeInstallmentId(planId, index, k)),
             .label = textOr(fieldText(due, {"label"}), "Échéance " + std::to_string(k + 1)),
             .amount = wholeAmount(dataValue(due, {"amount"}).value_or(Json(nullptr))),
             .dueOn = fieldText(due, {"dueOn"}),
             .position = storedPosition(due, static_cast<int>(k) + 1)});
        ++k;
      }
    }
    items.push_back(std::move(item));
    ++index;
  }
  return items;
}

}  // namespace

std::string feeItemId(std::string_view planId, size_t itemIndex) {
  return std::string(planId) + ":item:" + std::to_string(itemIndex);
}

std::string feeInstallmentId(std::string_view planId, size_t itemIndex, size_t index) {
  return std::string(planId) + ":installment:" + std::to_string(itemIndex) + ":" +
         std::to_string(index);
}

// An integer is returned exactly, without passing through double. A float is rounded half away
// from zero, so 1500.5 gives 1501. A numeric string such as "1500", a boolean, null or a
// non-finite float gives 0.
int64_t wholeAmount(const Json& value) {
  if (!value.is_number()) return 0;
  const double number = value.get<double>();
  if (value.is_number_integer()) return value.get<int64_t>();
  return std::isfinite(number) ? std::llround(number) : 0;
}

// 3 and 3.0 are whole; 3.5, a non-finite float and any non-number are not.
bool isWholeNumber(const Json& value) {
  if (value.is_number_integer()) return true;
  if (!value.is_number_float()) return false;
  const double number = value.get<double>();
  return std::isfinite(number) && std::floor(number) == number;
}

// `automatic` is false only when `mandatory` was stored as the boolean false. An optional plan is
// therefore an extra whose record explicitly says false.
bool FeePlanRecord::optional() const {
  return kind == kExtraFee && !automatic;
}

bool FeePlanRecord::listsClass(std::string_view classId) const {
  return std::find(classIds.begin(), classIds.end(), classId) != classIds.end();
}

// Returns a reference into this plan, valid only while the plan lives. A plan without
// `tariffFamilyId` is its own family, keyed by its id.
const std::string& FeePlanRecord::family() const {
  return tariffFamilyId.empty() ? id : tariffFamilyId;
}

// Works from `storedKind`, not `kind`. A plan stored with no kind and named "Réinscription" has
// `kind` tuition but a summary kind inferred from its name.
std::string FeePlanRecord::summaryKind() const {
  return feeKindOrInferred(storedKind, name);
}

size_t FeePlanRecord::installmentCount() const {
  size_t count = 0;
  for (const FeePlanItem& item : items) count += item.installments.size();
  return count;
}

// The id comes from the record's entity id, not from the data. The school falls back to the
// record's own school.
FeePlanRecord readFeePlan(const Record& record) {
  const Json data = record.parsedData();
  FeePlanRecord plan;
  plan.id = std::string(record.entityId());
  plan.schoolId = textOr(fieldText(data, {"schoolId"}), record.schoolId());
  plan.yearId = fieldText(data, {"schoolYearId", "yearId"});
  plan.name = fieldText(data, {"name"});
  plan.storedKind = fieldText(data, {"kind"});
  // An unknown or absent stored kind is kept in `storedKind` but read as tuition here.
  plan.kind = isFeeKind(plan.storedKind) ? plan.storedKind : std::string(kTuitionFee);
  plan.status = textOr(fieldText(data, {"status"}), "draft");
  plan.classIds = withoutDuplicates(fieldList(data, {"classIds"}));
  plan.items = readItems(plan.id, data);
  const Json* total = storedValue(data, "totalAmount");
  // `totalAmount` wins only when it is a finite number. Otherwise the rounded line amounts are
  // summed: lines of 100000 and 25000 with no total give 125000.
  if (total && total->is_number() && std::isfinite(total->get<double>())) {
    plan.amount = wholeAmount(*total);
  } else {
    for (const FeePlanItem& item : plan.items) plan.amount += item.amount;
  }
  const Json* mandatory = storedValue(data, "mandatory");
  // Absent, null or a non-boolean `mandatory` all count as automatic.
  plan.automatic = !(mandatory && mandatory->is_boolean() && !mandatory->get<bool>());
  plan.tariffScope = fieldText(data, {"tariffScope"});
  plan.tariffClassId = fieldText(data, {"tariffClassId"});
  plan.tariffFamilyId = fieldText(data, {"tariffFamilyId"});
  plan.version = record.version();
  plan.createdAt = recordCreatedAt(record);
  return plan;
}

// Records are filtered by year before any parsing. The kept list is dereferenced, so each caller
// gets its own copy and may move out of it.
std::vector<FeePlanRecord> yearFeePlans(const ReadView& view, std::string_view yearId) {
  using Plans = std::vector<FeePlanRecord>;
  // Kept: every enrollment reads them for its automatic fees, thousands in a row on an import.
  return *view.derived<Plans>("finance.yearPlanList:" + std::string(yearId), {kFeePlanRecord}, [&] {
    Plans plans;
    for (const RecordPtr& record : view.records(kFeePlanRecord)) {
      if (dataText(*record, {"schoolYearId", "yearId"}) != yearId) continue;
      plans.push_back(readFeePlan(*record));
    }
    return plans;
  });
}

// The id is copied before the move: emplace would construct the key first from a moved `plan.id`,
// leaving the stored plan with an empty id. When two records share an id, emplace keeps the first.
std::shared_ptr<const std::unordered_map<std::string, FeePlanRecord>> yearFeePlanMap(
    const ReadView& view, std::string_view yearId) {
  using Plans = std::unordered_map<std::string, FeePlanRecord>;
  return view.derived<Plans>("finance.yearPlans:" + std::string(yearId), {kFeePlanRecord}, [&] {
    Plans plans;
    for (FeePlanRecord& plan : yearFeePlans(view, yearId)) {
      std::string id = plan.id;
      plans.emplace(std::move(id), std::move(plan));
    }
    return plans;
  });
}

FeeAssignmentRecord readFeeAssignment(const Record& record) {
  const Json data = record.parsedData();
  FeeAssignmentRecord assignment;
  assignment.id = std::string(record.entityId());
  assignment.schoolId = textOr(fieldText(data, {"schoolId"}), record.schoolId());
  assignment.yearId = fieldText(data, {"schoolYearId", "yearId"});
  assignment.studentId = fieldText(data, {"studentId"});
  assignment.enrollmentId = fieldText(data, {"enrollmentId"});
  assignment.feePlanId = fieldText(data, {"feePlanId"});
  assignment.assignedAmount =
      wholeAmount(dataValue(data, {"assignedAmount"}).value_or(Json(nullptr)));
  // Only the boolean true selects; a missing value or any other type reads as false.
  const Json* optional = storedValue(data, "optionalSelection");
  assignment.optionalSelection = optional && optional->is_boolean() && optional->get<bool>();
  assignment.replacesAssignmentIds = fieldList(data, {"replacesAssignmentIds"});
  assignment.status = textOr(fieldText(data, {"status"}), "active");
  assignment.reason = fieldText(data, {"reason"});
  return assignment;
}

std::shared_ptr<const std::vector<FeeAssignmentRecord>> yearFeeAssignments(
    const ReadView& view, std::string_view yearId) {
  using Assignments = std::vector<FeeAssignmentRecord>;
  return view.derived<Assignments>(
      "finance.yearAssignments:" + std::string(yearId), {kFeeAssignmentRecord}, [&] {
        Assignments assignments;
        for (const RecordPtr& record : view.records(kFeeAssignmentRecord)) {
          if (dataText(*record, {"schoolYearId", "yearId"}) != yearId) continue;
          assignments.push_back(readFeeAssignment(*record));
        }
        return assignments;
      });
}

// For an unknown plan the `feePlanId` itself is returned. This matches family() of a plan without
// `tariffFamilyId`, so both cases group by plan id.
std::string assignmentFamily(const FeeAssignmentRecord& assignment,
                             const std::unordered_map<std::string, FeePlanRecord>& plans) {
  const auto plan = plans.find(assignment.feePlanId);
  return plan == plans.end() ? assignment.feePlanId : plan->second.family();
}

}  // namespace vantrel
