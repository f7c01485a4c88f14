#include "shell/global_search.h"

#include <algorithm>

#include "holiday/holiday_records.h"
#include "routing/switched_off_routes.h"
#include "support/french_text.h"
#include "support/money.h"
#include "support/text.h"

namespace vantrel {
namespace {

bool holds(const std::vector<std::string>& permissions, const char* key) {
  return std::find(permissions.begin(), permissions.end(), key) != permissions.end();
}

// True when the lower-cased query occurs in one of the texts, lower-cased.
bool matches(const std::string& needle, std::initializer_list<const std::string*> texts) {
  return std::any_of(texts.begin(), texts.end(), [&](const std::string* text) {
    return lowerFrench(*text).find(needle) != std::string::npos;
  });
}

std::string plural(int64_t count, const char* word) {
  return std::to_string(count) + " " + word + (count > 1 ? "s" : "");
}

std::vector<SearchResult> searchHolidaySession(const ReadView& view, const std::string& sessionId,
                                               const std::vector<std::string>& permissions,
                                               const std::string& needle) {
  std::vector<SearchResult> results;
  if (holds(permissions, "holiday.enrollments.write")) {
    for (const HolidayEnrollment& pupil : listHolidayEnrollments(view, sessionId)) {
      if (!matches(needle, {&pupil.studentName, &pupil.className, &pupil.parentPhone})) continue;
      results.push_back({"Élèves de la session", pupil.studentName,
                         pupil.className + " · " +
                             (pupil.parentPhone.empty() ? "Sans téléphone" : pupil.parentPhone),
                         "/app/holiday/students/" + pupil.id});
    }
  }
  if (holds(permissions, "holiday.classes.write")) {
    for (const HolidayClass& group : listHolidayClasses(view, sessionId)) {
      if (!matches(needle, {&group.name})) continue;
      results.push_back(
          {"Classes de la session", group.name,
           plural(group.enrollmentCount, "inscrit") + " · " + formatMoney(group.amount),
           "/app/holiday/classes/" + group.id});
    }
  }
  if (holds(permissions, "holiday.payments.write")) {
    for (const HolidayPayment& payment : listHolidayPaymentsDetailed(view, sessionId)) {
      if (!matches(needle, {&payment.receiptNumber, &payment.reference, &payment.studentName}))
        continue;
      results.push_back(
          {"Paiements de la session",
           payment.receiptNumber.empty() ? "Paiement" : payment.receiptNumber,
           (payment.studentName.empty() ? "Élève indisponible" : payment.studentName) + " · " +
               formatMoney(payment.amount),
           "/app/holiday/students/" + payment.enrollmentId + "/payments"});
    }
  }
  return results;
}

}  // namespace

std::vector<SearchResult> globalSearch(const ReadView& view, const WorkContextOption* context,
                                       const std::vector<std::string>& permissions,
                                       const std::string& query) {
  const std::string trimmedQuery = trimmed(query);
  if (!context || permissions.empty() || characterCount(trimmedQuery) < kMinSearchLength) return {};
  if (context->kind != WorkContextKind::HolidaySession) return {};

  std::vector<SearchResult> results =
      searchHolidaySession(view, context->id, permissions, lowerFrench(trimmedQuery));
  std::erase_if(results, [](const SearchResult& result) {
    return switchedOffReplacement(result.to).has_value();
  });
  if (results.size() > kMaxSearchResults) results.resize(kMaxSearchResults);
  return results;
}

Json toJson(const SearchResult& result) {
  return Json{{"section", result.section},
              {"label", result.label},
              {"subtitle", result.subtitle},
              {"to", result.to}};
}

}  // namespace vantrel
