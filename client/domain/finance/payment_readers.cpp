/*
 * Reads payment records into PaymentRecord values and sums them per fee assignment. readPayment
 * parses one record, with fallback keys and defaults. yearPostedPayments builds the posted
 * payments of a year once through the view's derived cache. studentPostedPayments copies one
 * pupil's payments out of that cached list, and allocatedByAssignment totals their allocations by
 * assignment id.
 */
#include "finance/payment_readers.h"

#include "finance/fee_plan_records.h"
#include "records/accessors.h"
#include "records/derived_values.h"

namespace vantrel {
namespace {

// A missing value is passed on as JSON null rather than skipped, so wholeAmount alone decides what
// amount it yields.
int64_t amountAt(const Json& object, Keys keys) {
  return wholeAmount(dataValue(object, keys).value_or(Json(nullptr)));
}

}  // namespace

PaymentRecord readPayment(const Record& record) {
  const Json data = record.parsedData();
  PaymentRecord payment;
  payment.id = std::string(record.entityId());
  payment.schoolId = fieldText(data, {"schoolId"});
  // When the data carries no schoolId, the record's own school id is used.
  if (payment.schoolId.empty()) payment.schoolId = std::string(record.schoolId());
  payment.yearId = fieldText(data, {"schoolYearId", "yearId"});
  payment.studentId = fieldText(data, {"studentId"});
  payment.amount = amountAt(data, {"amount"});
  payment.discountAmount = amountAt(data, {"discountAmount"});
  payment.discountAssignmentId = fieldText(data, {"discountAssignmentId"});
  payment.paidOn = fieldText(data, {"paidOn"});
  payment.status = fieldText(data, {"status"});
  // A record with no status is read as "posted".
  if (payment.status.empty()) payment.status = "posted";
  // Allocations are read only when the field is an array; items that are not objects are skipped.
  if (const std::optional<Json> list = dataValue(data, {"allocations"}); list && list->is_array()) {
    for (const Json& item : *list) {
      if (!item.is_object()) continue;
      payment.allocations.push_back(
          {.id = fieldText(item, {"id"}),
           .assignmentId =
               fieldText(item, {"assignmentId", "studentFeeAssignmentId", "feeAssignmentId"}),
           .installmentId = fieldText(item, {"installmentId"}),
           .feePlanId = fieldText(item, {"feePlanId"}),
           .amount = amountAt(item, {"amount"})});
    }
  }
  return payment;
}

std::shared_ptr<const std::vector<PaymentRecord>> yearPostedPayments(const ReadView& view,
                                                                     std::string_view yearId) {
  using Payments = std::vector<PaymentRecord>;
  // The cache key carries the year id, so each year gets its own entry; kPaymentRecord is passed
  // as the record type the value is built from.
  return view.derived<Payments>("finance.yearPostedPayments:" + std::string(yearId),
                                {kPaymentRecord}, [&] {
                                  Payments payments;
                                  for (const RecordPtr& record : view.records(kPaymentRecord)) {
                                    // The year is checked on the raw data first, so payments of
                                    // other years are never fully parsed.
                                    if (dataText(*record, {"schoolYearId", "yearId"}) != yearId)
                                      continue;
                                    PaymentRecord payment = readPayment(*record);
                                    if (payment.posted()) payments.push_back(std::move(payment));
                                  }
                                  return payments;
                                });
}

std::vector<PaymentRecord> studentPostedPayments(const ReadView& view, std::string_view yearId,
                                                 std::string_view studentId) {
  std::vector<PaymentRecord> payments;
  // The shared list is held for the loop; the pupil's payments are copied out, so the caller owns
  // its vector.
  const auto heldYearPostedPayments = yearPostedPayments(view, yearId);
  for (const PaymentRecord& payment : *heldYearPostedPayments) {
    if (payment.studentId == studentId) payments.push_back(payment);
  }
  return payments;
}

std::unordered_map<std::string, int64_t> allocatedByAssignment(
    const std::vector<PaymentRecord>& payments) {
  std::unordered_map<std::string, int64_t> allocated;
  for (const PaymentRecord& payment : payments) {
    for (const PaymentAllocation& allocation : payment.allocations) {
      // Allocations with no assignment id are left out; the others are summed across all payments,
      // so 3000 and 2000 allocated to assignment A in two payments give A = 5000.
      if (!allocation.assignmentId.empty()) allocated[allocation.assignmentId] += allocation.amount;
    }
  }
  return allocated;
}

}  // namespace vantrel
