#pragma once
// The `payment` records as the fee operations read them: who paid, how much, in which year,
// whether the payment still counts ("posted"; a payment without a status is posted), and how
// it was allocated to the pupil's fee assignments. Payments themselves are recorded through
// commands elsewhere; these are only readers.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "records/read_view.h"

namespace vantrel {

// One allocation of a payment: `assignmentId` (else `studentFeeAssignmentId`, else
// `feeAssignmentId`); older payments may name a `feePlanId` instead.
struct PaymentAllocation {
  std::string id;
  std::string assignmentId;
  std::string installmentId;  // "" for the part not covered by instalments
  std::string feePlanId;
  int64_t amount = 0;
};

struct PaymentRecord {
  std::string id;
  std::string schoolId;
  std::string yearId;
  std::string studentId;
  int64_t amount = 0;
  int64_t discountAmount = 0;
  std::string discountAssignmentId;
  std::string paidOn;
  std::string status;  // "posted" when blank
  std::vector<PaymentAllocation> allocations;

  bool posted() const { return status == "posted"; }
};

PaymentRecord readPayment(const Record& record);

// The year's posted payments, in record order. Kept while the payments stay the same. Hold the
// pointer while reading (a loop over `*yearPostedPayments(…)` reads a freed list).
std::shared_ptr<const std::vector<PaymentRecord>> yearPostedPayments(const ReadView& view,
                                                                     std::string_view yearId);

// The pupil's posted payments of the year.
std::vector<PaymentRecord> studentPostedPayments(const ReadView& view, std::string_view yearId,
                                                 std::string_view studentId);

// What the payments allocate to each assignment, by assignment id.
std::unordered_map<std::string, int64_t> allocatedByAssignment(
    const std::vector<PaymentRecord>& payments);

}  // namespace vantrel
