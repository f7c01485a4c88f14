#pragma once
// The onboarding's methods on the wire: onboarding.* (the table in host/README.md). A draft
// reads as onboarding_draft.h says (onboardingDraftFromJson).

#include <string>

#include "onboarding_facade.h"
#include "rpc/rpc_binder.h"

namespace vantrel {

// onboarding.saveDraft, onboarding.check: {draft}.
struct DraftParams {
  OnboardingDraft draft;
};
void fromJson(const Json& json, DraftParams& params);

// onboarding.toggleType: {label}.
struct SchoolTypeParams {
  std::string label;
};
void fromJson(const Json& json, SchoolTypeParams& params);

// onboarding.create: {draft, directionPin (""), directionPinConfirmation ("")}.
struct FoundingParams {
  OnboardingDraft draft;
  std::string directionPin;
  std::string directionPinConfirmation;
};
void fromJson(const Json& json, FoundingParams& params);

// {"draft", "hasContent"}.
Json toJson(const OnboardingDraftView& view);
// {"draft", "hasContent", "schoolTypes", "yearChoices", "countries"}.
Json toJson(const OnboardingForm& form);

}  // namespace vantrel
