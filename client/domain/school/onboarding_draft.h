#pragma once
// The draft of the school-creation form, kept on this device under "vantrel.onboarding.v6"
// while the user fills it in (a power cut loses nothing), cleared once the school exists.

#include <optional>
#include <string>
#include <vector>

#include "store/local_values.h"
#include "support/json.h"

namespace vantrel {

inline constexpr const char* kOnboardingDraftKey = "vantrel.onboarding.v6";

struct OnboardingDraft {
  std::string schoolName;
  std::vector<std::string> schoolTypes;  // school-type labels, in the order chosen
  std::string year;                      // "2026 – 2027", or free text
  std::string city;
  std::string country = "Bénin";
};

// The stored draft (fields that do not read fall back to the empty draft's). The drafts of
// the previous format ("vantrel.onboarding.v5" and ".v5.path") are deleted on the way.
OnboardingDraft loadOnboardingDraft(ValueStore& values);
void saveOnboardingDraft(ValueStore& values, const OnboardingDraft& draft);
void clearOnboardingDraft(ValueStore& values);

// True when something was typed or chosen (a country other than "Bénin" counts).
bool hasContent(const OnboardingDraft& draft);
// Adds the school type, or removes it when it is already chosen.
OnboardingDraft toggleSchoolType(OnboardingDraft draft, const std::string& label);
// (The draft's checks are the founding form's: foundingFormError, school/founding_checks.h.)

Json toJson(const OnboardingDraft& draft);
OnboardingDraft onboardingDraftFromJson(const Json& json);

}  // namespace vantrel
