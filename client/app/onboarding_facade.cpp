/*
 * Keeps an onboarding draft in the persistent value store and returns it wrapped with whether it
 * has content. Each operation that takes a draft saves it before doing anything else, so a refused
 * check or a failed founding still leaves the typed values kept. create bundles the facade's parts
 * into the founding dependencies and founds the school from the draft plus the Direction's code,
 * which goes into the founding input but not into the saved draft.
 */
#include "onboarding_facade.h"

#include "school/founding_checks.h"
#include "school/school_founding.h"
#include "support/user_error.h"

namespace vantrel {
namespace {

OnboardingDraftView viewOf(OnboardingDraft draft) {
  // Computed before the move: `.draft` is initialized first, so reading `draft` in the
  // `.hasContent` initializer would see a moved-from value.
  const bool content = hasContent(draft);
  return OnboardingDraftView{.draft = std::move(draft), .hasContent = content};
}

}  // namespace

OnboardingForm OnboardingFacade::form() {
  return OnboardingForm{.draft = viewOf(loadOnboardingDraft(parts_.persistentValues)),
                        .choices = onboardingChoices(parts_.clock)};
}

OnboardingDraftView OnboardingFacade::saveDraft(const OnboardingDraft& draft) {
  saveOnboardingDraft(parts_.persistentValues, draft);
  return viewOf(draft);
}

OnboardingDraftView OnboardingFacade::toggleType(const std::string& label) {
  // Toggles the kept draft rather than one sent by the page, then goes through saveDraft so the
  // stored and returned drafts match.
  return saveDraft(toggleSchoolType(loadOnboardingDraft(parts_.persistentValues), label));
}

OnboardingDraftView OnboardingFacade::clearDraft() {
  clearOnboardingDraft(parts_.persistentValues);
  return viewOf(OnboardingDraft{});
}

OnboardingDraftView OnboardingFacade::check(const OnboardingDraft& draft) {
  saveOnboardingDraft(parts_.persistentValues, draft);
  // Checked only up to the school step, so fields of later steps cannot refuse it yet; a refusal
  // becomes UserError with the rule's own message and code.
  if (auto refusal = foundingFormError(foundingInput(draft), FoundingStep::kSchool)) {
    throw UserError(refusal->message, refusal->code);
  }
  return viewOf(draft);
}

std::string OnboardingFacade::create(const OnboardingDraft& draft, const std::string& directionPin,
                                     const std::string& directionPinConfirmation) {
  saveOnboardingDraft(parts_.persistentValues, draft);  // kept until the school exists
  const SchoolFoundingDependencies founding{.session = parts_.session,
                                            .workstation = parts_.workstation,
                                            .account = parts_.account,
                                            .schools = parts_.schools,
                                            .workspace = parts_.workspace,
                                            .persistentValues = parts_.persistentValues,
                                            .clock = parts_.clock,
                                            .random = parts_.random};
  return foundSchoolFromOnboarding(founding,
                                   foundingInput(draft, directionPin, directionPinConfirmation));
}

}  // namespace vantrel
