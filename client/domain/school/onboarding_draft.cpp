/*
 * Reads, writes and edits the onboarding draft that a ValueStore keeps as JSON. Loading goes
 * through onboardingDraftFromJson, which tolerates missing or mistyped fields. Saving goes through
 * toJson. hasContent and toggleSchoolType work on a draft value only and never touch storage.
 */
#include "school/onboarding_draft.h"

#include <algorithm>

#include "records/accessors.h"
#include "support/text.h"

namespace vantrel {

OnboardingDraft onboardingDraftFromJson(const Json& json) {
  OnboardingDraft draft;
  // Any JSON that is not an object yields the default draft, so its country stays "Bénin".
  if (!json.is_object()) return draft;
  const auto text = [&](const char* key) {
    const auto found = json.find(key);
    return found != json.end() && found->is_string() ? found->get<std::string>() : std::string();
  };
  draft.schoolName = text("schoolName");
  draft.year = text("year");
  draft.city = text("city");
  // Unlike the other text fields, a missing or non-string country keeps the default "Bénin"
  // instead of becoming empty.
  if (json.contains("country") && json["country"].is_string()) draft.country = json["country"];
  draft.schoolTypes = fieldList(json, {"schoolTypes"});
  return draft;
}

Json toJson(const OnboardingDraft& draft) {
  return Json{{"schoolName", draft.schoolName},
              {"schoolTypes", draft.schoolTypes},
              {"year", draft.year},
              {"city", draft.city},
              {"country", draft.country}};
}

OnboardingDraft loadOnboardingDraft(ValueStore& values) {
  // The older-format keys are removed on every load, before the current draft is read.
  values.remove("vantrel.onboarding.v5");
  values.remove("vantrel.onboarding.v5.path");
  const std::optional<Json> stored = values.getJson(kOnboardingDraftKey);
  return stored ? onboardingDraftFromJson(*stored) : OnboardingDraft{};
}

void saveOnboardingDraft(ValueStore& values, const OnboardingDraft& draft) {
  values.setJson(kOnboardingDraftKey, toJson(draft));
}

void clearOnboardingDraft(ValueStore& values) {
  values.remove(kOnboardingDraftKey);
}

bool hasContent(const OnboardingDraft& draft) {
  // The default country alone does not count as content, so a freshly constructed draft reports
  // false.
  const bool otherCountry = !trimmed(draft.country).empty() && trimmed(draft.country) != "Bénin";
  return !trimmed(draft.schoolName).empty() || !trimmed(draft.year).empty() ||
         !trimmed(draft.city).empty() || !draft.schoolTypes.empty() || otherCountry;
}

OnboardingDraft toggleSchoolType(OnboardingDraft draft, const std::string& label) {
  auto& types = draft.schoolTypes;
  const auto found = std::find(types.begin(), types.end(), label);
  if (found != types.end()) {
    types.erase(found);
  } else {
    types.push_back(label);
  }
  return draft;
}

}  // namespace vantrel
