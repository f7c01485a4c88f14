/*
 * Answers the launcher's global search. It trims and folds the query, gathers matches from the
 * current holiday session and from the school's records, and gives each block its own permission.
 * It then drops results whose route is switched off and caps how many remain. Holiday results come
 * before the school ones and the cap is applied last, so it keeps the earliest results. Each
 * result carries a section heading, a label, a subtitle and a route, which toJson serialises.
 */
#include "shell/global_search.h"

#include <algorithm>

#include "holiday/holiday_records.h"
#include "posts/post_summary.h"
#include "records/accessors.h"
#include "records/search.h"
#include "routing/switched_off_routes.h"
#include "support/money.h"
#include "support/text.h"
#include "years/year_statuses.h"

namespace vantrel {
namespace {

bool holds(const std::vector<std::string>& permissions, const char* key) {
  // The permission must match exactly; no prefix or wildcard is recognised.
  return std::find(permissions.begin(), permissions.end(), key) != permissions.end();
}

// True when the folded query occurs in one of the texts, folded: case and accents aside
// ("lycee" finds "Lycée").
bool matches(const std::string& needle, std::initializer_list<const std::string*> texts) {
  // The needle must already be folded; only the texts are folded here, on each call.
  return std::any_of(texts.begin(), texts.end(), [&](const std::string* text) {
    return foldForSearch(*text).find(needle) != std::string::npos;
  });
}

std::string plural(int64_t count, const char* word) {
  // The "s" is added only above one, so 0 gives "0 inscrit".
  return std::to_string(count) + " " + word + (count > 1 ? "s" : "");
}

std::vector<SearchResult> searchHolidaySession(const ReadView& view, const std::string& sessionId,
                                               const std::vector<std::string>& permissions,
                                               const std::string& needle) {
  std::vector<SearchResult> results;
  // Each kind of session record is searched only by a post allowed to write it.
  if (holds(permissions, "holiday.enrollments.write")) {
    for (const HolidayEnrollment& pupil : listHolidayEnrollments(view, sessionId)) {
      if (!matches(needle, {&pupil.studentName, &pupil.className, &pupil.parentPhone})) continue;
      // Pupils match on name, class or parent phone; an empty phone is shown as "Sans téléphone".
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
      // Payments match on receipt number, reference or student name. Empty values get placeholder
      // words in the label and subtitle, and the route opens the enrollment's payments.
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

// What any work context finds: the school's years, its posts and the school itself, each
// for the posts that may open its screen (years.read, posts.manage, settings.read).
std::vector<SearchResult> searchSchool(const ReadView& view,
                                       const std::vector<std::string>& permissions,
                                       const std::string& needle) {
  std::vector<SearchResult> results;
  if (holds(permissions, "years.read")) {
    for (const RecordPtr& year : view.records("school_year")) {
      const Json data = year->parsedData();
      // Reads "name" or "label"; a year with neither is never listed.
      const std::string name = fieldText(data, {"name", "label"});
      if (name.empty() || !matches(needle, {&name})) continue;
      std::string status = fieldText(data, {"status"});
      // A year without a status is labelled as a draft.
      if (status.empty()) status = "draft";
      results.push_back({"Années scolaires", name,
                         std::string(yearStatusLabel(status, YearStatusPlace::kList)),
                         "/app/administration/years/" + std::string(year->entityId())});
    }
  }
  if (holds(permissions, "posts.manage")) {
    const std::vector<RecordPtr> records = view.records("post_account");
    // Posts are summarised for the school of the first post record; with no post records the
    // search gets an empty list.
    const std::vector<PostSummary> posts =
        records.empty() ? std::vector<PostSummary>()
                        : postSummaries(view, records.front()->schoolId(), false);
    for (const PostSummary& post : posts) {
      // Without a holder the subtitle is just the role.
      const std::string holder = post.holderName.value_or("");
      if (!matches(needle, {&post.label, &holder, &post.roleLabel})) continue;
      results.push_back({"Postes", post.label,
                         holder.empty() ? post.roleLabel : holder + " · " + post.roleLabel,
                         "/app/settings/posts"});
    }
  }
  if (holds(permissions, "settings.read")) {
    for (const RecordPtr& school : view.records("school")) {
      const Json data = school->parsedData();
      const std::string name = fieldText(data, {"name"});
      const std::string shortName = fieldText(data, {"shortName"});
      if (name.empty() || !matches(needle, {&name, &shortName})) continue;
      const std::string city = fieldText(data, {"city"});
      // The city is the subtitle when there is one, otherwise a generic line.
      results.push_back({"Établissement", name, city.empty() ? "Identité et coordonnées" : city,
                         "/app/settings/school"});
    }
  }
  return results;
}

}  // namespace

std::vector<SearchResult> globalSearch(const ReadView& view, const WorkContextOption* context,
                                       const std::vector<std::string>& permissions,
                                       const std::string& query) {
  const std::string trimmedQuery = trimmed(query);
  // Returns nothing without a work context, without permissions, or when the trimmed query is
  // shorter than kMinSearchLength as counted by characterCount.
  if (!context || permissions.empty() || characterCount(trimmedQuery) < kMinSearchLength) return {};

  // Folded once here, so matches only has to fold the texts it compares.
  const std::string needle = foldForSearch(trimmedQuery);
  std::vector<SearchResult> results;
  // Session results come only when the work context is a holiday session, and they go first.
  if (context->kind == WorkContextKind::HolidaySession) {
    results = searchHolidaySession(view, context->id, permissions, needle);
  }
  for (SearchResult& result : searchSchool(view, permissions, needle)) {
    results.push_back(std::move(result));
  }
  // Drops any result whose route has a switched-off replacement, before the cap, so hidden routes
  // do not use up places.
  std::erase_if(results, [](const SearchResult& result) {
    return switchedOffReplacement(result.to).has_value();
  });
  // Cuts to kMaxSearchResults, keeping the earliest results.
  if (results.size() > kMaxSearchResults) results.resize(kMaxSearchResults);
  return results;
}

// Field names are the ones the launcher reads; "to" holds the route.
Json toJson(const SearchResult& result) {
  return Json{{"section", result.section},
              {"label", result.label},
              {"subtitle", result.subtitle},
              {"to", result.to}};
}

}  // namespace vantrel
