#pragma once
// The `fee_plan` and `student_fee_assignment` records as the finance screens and operations
// read them, with their defaults: a plan's lines and instalments get their derived ids and
// labels when the record lacks them, the plan amount is `totalAmount` or the sum of the
// lines, and the tariff family of a plan or an assignment.
//
// Pure readers over record data (records/accessors.h: camelCase, then snake_case); a year is
// `schoolYearId`, else `yearId`. Money is whole FCFA francs.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "classes/class_records.h"
#include "records/read_view.h"
#include "support/json.h"

namespace vantrel {

inline constexpr std::string_view kFeeAssignmentRecord = "student_fee_assignment";

inline constexpr std::string_view kFeesWrite = "fees.write";
inline constexpr std::string_view kFinanceRead = "finance.read";

// "{planId}:item:{index}" and "{planId}:installment:{item index}:{index}", indexes from 0.
std::string feeItemId(std::string_view planId, size_t itemIndex);
std::string feeInstallmentId(std::string_view planId, size_t itemIndex, size_t index);

struct FeeInstallment {
  std::string id;
  std::string label;  // "Échéance {n}" when absent
  int64_t amount = 0;
  std::string dueOn;  // "" when absent
  int position = 0;   // 1-based

  bool operator==(const FeeInstallment&) const = default;
};

struct FeePlanItem {
  std::string id;
  std::string label;  // "Frais" when absent
  int64_t amount = 0;
  int position = 0;  // 1-based
  std::vector<FeeInstallment> installments;

  bool operator==(const FeePlanItem&) const = default;
};

// A `fee_plan` record read with its defaults.
struct FeePlanRecord {
  std::string id;
  std::string schoolId;
  std::string yearId;
  std::string name;
  std::string storedKind;             // as stored, "" when absent
  std::string kind;                   // one of the four kinds; "tuition" when the stored one is not
  std::string status;                 // "draft" when blank
  std::vector<std::string> classIds;  // without duplicates
  std::vector<FeePlanItem> items;
  int64_t amount = 0;     // `totalAmount` when it is a number, else the sum of the lines
  bool automatic = true;  // `mandatory` is not false
  std::string tariffScope;
  std::string tariffClassId;
  std::string tariffFamilyId;
  int64_t version = 0;
  std::string createdAt;  // data `createdAt`, else the record's client update time

  // An extra that is never assigned automatically: given to a pupil on request.
  bool optional() const;
  bool active() const { return status == "active"; }
  bool listsClass(std::string_view classId) const;
  // `tariffFamilyId`, else the plan's own id.
  const std::string& family() const;
  // The kind the finance summaries use: the stored kind, else the kind its name implies.
  std::string summaryKind() const;
  size_t installmentCount() const;
};

FeePlanRecord readFeePlan(const Record& record);

// The plans of a year, any status, in record order. Kept while the plans stay the same.
std::vector<FeePlanRecord> yearFeePlans(const ReadView& view, std::string_view yearId);
// The same plans by id. Kept while the plans stay the same.
std::shared_ptr<const std::unordered_map<std::string, FeePlanRecord>> yearFeePlanMap(
    const ReadView& view, std::string_view yearId);

// A `student_fee_assignment` record read with its defaults.
struct FeeAssignmentRecord {
  std::string id;
  std::string schoolId;
  std::string yearId;
  std::string studentId;
  std::string enrollmentId;
  std::string feePlanId;
  int64_t assignedAmount = 0;
  bool optionalSelection = false;
  std::vector<std::string> replacesAssignmentIds;
  std::string status;  // "active" when blank
  std::string reason;

  bool active() const { return status == "active"; }
};

FeeAssignmentRecord readFeeAssignment(const Record& record);

// The assignments of a year, any status, in record order. Kept while they stay the same. Hold
// the pointer while reading: `for (… : *yearFeeAssignments(…))` reads a list already freed
// when the view keeps no derived values.
std::shared_ptr<const std::vector<FeeAssignmentRecord>> yearFeeAssignments(const ReadView& view,
                                                                           std::string_view yearId);

// The family of an assignment: its plan's family, else its `feePlanId` when the plan is
// unknown.
std::string assignmentFamily(const FeeAssignmentRecord& assignment,
                             const std::unordered_map<std::string, FeePlanRecord>& plans);

// A whole FCFA amount from a JSON value: a finite number rounded, else 0.
int64_t wholeAmount(const Json& value);
// Whether a JSON value is a whole number (an integer, or a float without a fraction).
bool isWholeNumber(const Json& value);

}  // namespace vantrel
