/*
 * Builds the holiday read models by scanning the view's records of each holiday kind and keeping
 * those whose data carries the requested session id. enrollmentsById joins each enrollment with
 * its class name and the sum of its non-cancelled payments, and both the enrollment list and the
 * detailed payment list start from that map. Every list function parses record data again on each
 * call and keeps no state between calls. Blank text fields fall back to French placeholders, and
 * blank statuses to a default chosen per record kind.
 */
#include "holiday/holiday_records.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "records/accessors.h"
#include "support/french_text.h"

namespace vantrel {
namespace {

int64_t wholeAmount(const Json& data, Keys keys) {
  // Amounts are rounded to the nearest whole unit, halves away from zero: 1500.5 gives 1501, and a
  // missing amount reads as 0 through fieldNumber.
  return std::llround(fieldNumber(data, keys));
}

std::string statusOr(const Json& data, const char* fallback) {
  std::string status = fieldText(data, {"status"});
  // A blank status takes the caller's default, so each kind supplies its own: "posted" for
  // payments, "active" for classes and enrollments, "draft" for sessions.
  return status.empty() ? fallback : status;
}

bool belongsToSession(const Json& data, const std::string& sessionId) {
  return fieldText(data, {"sessionId"}) == sessionId;
}

std::string joinedName(const std::string& lastName, const std::string& firstNames) {
  // Last name first with one space between, and no stray space when either part is blank: ("Kora",
  // "Ama") gives "Kora Ama", ("", "Ama") gives "Ama".
  if (lastName.empty()) return firstNames;
  if (firstNames.empty()) return lastName;
  return lastName + " " + firstNames;
}

// Every enrollment of the session, whatever its status, by id.
std::unordered_map<std::string, HolidayEnrollment> enrollmentsById(const ReadView& view,
                                                                   const std::string& sessionId) {
  // Class names are gathered without a status filter, so an enrollment in an archived class still
  // shows its class name.
  std::unordered_map<std::string, std::string> classNames;
  for (const RecordPtr& record : view.records("holiday_class")) {
    const Json data = record->parsedData();
    if (belongsToSession(data, sessionId)) {
      classNames.emplace(std::string(record->entityId()), fieldText(data, {"name"}));
    }
  }
  // Payments are summed per enrollment id; cancelled ones are skipped and a payment without a
  // status counts as posted.
  std::unordered_map<std::string, int64_t> paid;
  for (const RecordPtr& record : view.records("holiday_payment")) {
    const Json data = record->parsedData();
    if (!belongsToSession(data, sessionId) || statusOr(data, "posted") == "cancelled") continue;
    paid[fieldText(data, {"enrollmentId"})] += wholeAmount(data, {"amount"});
  }

  std::unordered_map<std::string, HolidayEnrollment> enrollments;
  for (const RecordPtr& record : view.records("holiday_enrollment")) {
    const Json data = record->parsedData();
    if (!belongsToSession(data, sessionId)) continue;
    HolidayEnrollment row;
    row.id = std::string(record->entityId());
    row.sessionId = sessionId;
    row.classId = fieldText(data, {"classId"});
    const auto className = classNames.find(row.classId);
    // An enrollment whose class id is not among this session's classes gets the placeholder name.
    row.className = className != classNames.end() ? className->second : "Classe indisponible";
    const std::string storedName = fieldText(data, {"studentName"});
    row.firstNames = fieldText(data, {"firstNames", "firstName"});
    row.lastName = fieldText(data, {"lastName"});
    // A record with only the single studentName field puts it into lastName, so the split name
    // fields stay usable.
    if (row.firstNames.empty() && row.lastName.empty()) row.lastName = storedName;
    const std::string joined = joinedName(row.lastName, row.firstNames);
    // When both name parts are blank, the stored full name is shown as it is.
    row.studentName = joined.empty() ? storedName : joined;
    row.parentPhone = fieldText(data, {"parentPhone"});
    row.amountDue = wholeAmount(data, {"amountDue"});
    // operator[] yields 0 for an enrollment with no payments.
    row.amountPaid = paid[row.id];
    // An overpayment gives a balance of 0, never negative: due 5000 and paid 6000 gives 0.
    row.balance = std::max<int64_t>(0, row.amountDue - row.amountPaid);
    row.status = statusOr(data, "active");
    row.enrolledOn = fieldText(data, {"enrolledOn"});
    row.version = record->version();
    enrollments.emplace(row.id, std::move(row));
  }
  return enrollments;
}

}  // namespace

bool isWritableHolidayStatus(const std::string& status) {
  return status == "draft" || status == "open";
}

std::vector<HolidaySession> listHolidaySessions(const ReadView& view) {
  std::vector<HolidaySession> sessions;
  for (const RecordPtr& record : view.records("holiday_session")) {
    const Json data = record->parsedData();
    HolidaySession session;
    session.status = statusOr(data, "draft");
    // Archived sessions are skipped; a session without a status counts as draft, is listed and is
    // writable.
    if (session.status == "archived") continue;
    session.id = std::string(record->entityId());
    session.name = fieldText(data, {"name"});
    if (session.name.empty()) session.name = "Cours de vacances";
    session.startsOn = fieldText(data, {"startsOn"});
    session.endsOn = fieldText(data, {"endsOn"});
    const double scale = fieldNumber(data, {"scale"});
    // Any scale not above 0, a missing one included, becomes 20.
    session.scale = scale > 0 ? scale : 20;
    session.writable = isWritableHolidayStatus(session.status);
    session.version = record->version();
    sessions.push_back(std::move(session));
  }
  // startsOn is compared as text, descending, which orders by date only for a fixed-width,
  // year-first format; stable_sort keeps view order among equal start dates.
  std::stable_sort(
      sessions.begin(), sessions.end(),
      [](const HolidaySession& a, const HolidaySession& b) { return a.startsOn > b.startsOn; });
  return sessions;
}

std::vector<HolidayClass> listHolidayClasses(const ReadView& view, const std::string& sessionId) {
  // Counts per class id the session's enrollments whose status is not cancelled, a blank status
  // counting as active.
  std::unordered_map<std::string, int> counts;
  for (const RecordPtr& record : view.records("holiday_enrollment")) {
    const Json data = record->parsedData();
    if (belongsToSession(data, sessionId) && statusOr(data, "active") != "cancelled") {
      ++counts[fieldText(data, {"classId"})];
    }
  }
  std::vector<HolidayClass> classes;
  for (const RecordPtr& record : view.records("holiday_class")) {
    const Json data = record->parsedData();
    // Archived classes are dropped; counts[row.id] gives 0 for a class with no enrollments.
    if (!belongsToSession(data, sessionId) || statusOr(data, "active") == "archived") continue;
    HolidayClass row;
    row.id = std::string(record->entityId());
    row.sessionId = sessionId;
    row.name = fieldText(data, {"name"});
    row.amount = wholeAmount(data, {"amount"});
    row.enrollmentCount = counts[row.id];
    row.version = record->version();
    classes.push_back(std::move(row));
  }
  return classes;
}

std::vector<HolidayEnrollment> listHolidayEnrollments(const ReadView& view,
                                                      const std::string& sessionId) {
  std::vector<HolidayEnrollment> rows;
  for (auto& [id, row] : enrollmentsById(view, sessionId)) {
    // Only active enrollments are listed, though the map also holds cancelled ones and any other
    // status.
    if (row.status == "active") rows.push_back(std::move(row));
  }
  // French collation on the shown name, then id as a tie-breaker, so pupils with equal names keep
  // one fixed order although the map's iteration order is unspecified.
  std::sort(rows.begin(), rows.end(), [](const HolidayEnrollment& a, const HolidayEnrollment& b) {
    const int order = compareFrench(a.studentName, b.studentName);
    return order != 0 ? order < 0 : a.id < b.id;
  });
  return rows;
}

std::vector<HolidayPayment> listHolidayPaymentsDetailed(const ReadView& view,
                                                        const std::string& sessionId) {
  const auto enrollments = enrollmentsById(view, sessionId);
  std::vector<HolidayPayment> payments;
  for (const RecordPtr& record : view.records("holiday_payment")) {
    const Json data = record->parsedData();
    // Payments are not filtered on their own sessionId here; one is kept only when its
    // enrollmentId is among this session's enrollments.
    if (statusOr(data, "posted") == "cancelled") continue;
    const std::string enrollmentId = fieldText(data, {"enrollmentId"});
    const auto enrollment = enrollments.find(enrollmentId);
    if (enrollment == enrollments.end()) continue;
    HolidayPayment payment;
    payment.id = std::string(record->entityId());
    payment.enrollmentId = enrollmentId;
    payment.amount = wholeAmount(data, {"amount"});
    payment.paidOn = fieldText(data, {"paidOn"});
    payment.method = fieldText(data, {"method"});
    payment.reference = fieldText(data, {"reference"});
    payment.receiptNumber = fieldText(data, {"receiptNumber"});
    payment.recordedAt = fieldText(data, {"recordedAt", "createdAt"});
    // When neither recordedAt nor createdAt is stored, the record's client update time is used.
    if (payment.recordedAt.empty()) payment.recordedAt = std::string(record->clientUpdatedAt());
    // balanceAfter stays empty unless the field is stored, so a stored 0 and a missing value
    // remain distinct.
    if (dataValue(data, {"balanceAfter"}))
      payment.balanceAfter = wholeAmount(data, {"balanceAfter"});
    // The pupil's details come from the listed (active) enrollments only.
    if (enrollment->second.status == "active") {
      payment.studentName = enrollment->second.studentName;
      payment.className = enrollment->second.className;
      payment.parentPhone = enrollment->second.parentPhone;
    } else {
      // Enrollments that exist but are not active get placeholders and no phone.
      payment.studentName = "Élève archivé";
      payment.className = "Classe archivée";
    }
    payment.version = record->version();
    payments.push_back(std::move(payment));
  }
  // Latest paidOn first, then latest recordedAt, both compared as text.
  std::stable_sort(payments.begin(), payments.end(),
                   [](const HolidayPayment& a, const HolidayPayment& b) {
                     if (a.paidOn != b.paidOn) return a.paidOn > b.paidOn;
                     return a.recordedAt > b.recordedAt;
                   });
  return payments;
}

}  // namespace vantrel
