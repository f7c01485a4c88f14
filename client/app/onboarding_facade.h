#pragma once
// Founding a school from the onboarding form: the draft kept on this device while it is
// filled in, the choices the form offers, the school step's check and the founding itself
// (school/founding_checks.h, school/school_founding.h). The Direction's access code is never
// part of the draft: it is not kept on this device.

#include <string>

#include "school/onboarding_choices.h"
#include "school/onboarding_draft.h"

namespace vantrel {

class AccountSession;
class Clock;
class RandomSource;
class ValueStore;
class WorkspaceStore;
class WorkstationAccount;
class WorkstationSchools;
class WorkstationShared;

struct OnboardingDraftView {
  OnboardingDraft draft;
  bool hasContent = false;  // something was typed or chosen
};

struct OnboardingForm {
  OnboardingDraftView draft;
  OnboardingChoices choices;
};

struct OnboardingFacadeParts {
  AccountSession& session;
  WorkspaceStore& workspace;
  ValueStore& persistentValues;  // where the draft is kept
  WorkstationShared& workstation;
  WorkstationAccount& account;
  WorkstationSchools& schools;
  const Clock& clock;
  RandomSource& random;
};

class OnboardingFacade {
 public:
  explicit OnboardingFacade(OnboardingFacadeParts parts) : parts_(parts) {}

  // The kept draft and the form's choices (the school years from today's date).
  OnboardingForm form();
  OnboardingDraftView saveDraft(const OnboardingDraft& draft);
  // Adds the school type to the kept draft, or removes it when it is chosen.
  OnboardingDraftView toggleType(const std::string& label);
  OnboardingDraftView clearDraft();
  // The school step's "Continuer": keeps the draft, then raises the first failed rule of the
  // school step (foundingFormError up to FoundingStep::kSchool).
  OnboardingDraftView check(const OnboardingDraft& draft);
  // "Créer l’école": keeps the draft until the school exists, then founds it
  // (foundSchoolFromOnboarding) with the Direction's code typed twice. Returns its id.
  std::string create(const OnboardingDraft& draft, const std::string& directionPin,
                     const std::string& directionPinConfirmation);

 private:
  OnboardingFacadeParts parts_;
};

}  // namespace vantrel
