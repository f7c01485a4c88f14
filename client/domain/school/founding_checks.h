#pragma once
// The checks of the founding form, in the one order every path applies them: the onboarding's
// school step ("Continuer"), its access step ("Créer l’école"), the founding operation
// (school_founding.h) and its batch planner (school_creation.h). A refusal names the first
// failed rule; nothing is asked of the service before the form passes.

#include <optional>
#include <string>

#include "school/onboarding_draft.h"
#include "school/school_creation.h"

namespace vantrel {

struct FoundingRefusal {
  std::string message;  // French, shown as is
  std::string code;     // "invalid_form", or "no_profile" for types that seed no section
};

// How far the form is checked: the school step stops before the Direction's access code.
enum class FoundingStep { kSchool, kAccess };

// The first failed rule of the form, in this order:
//   1. a school name ("Le nom de l’établissement est obligatoire.");
//   2. at least one school type ("Choisissez au moins un type d’enseignement.");
//   3. a type that seeds a section ("Aucun profil pédagogique ne correspond à cet
//      établissement.", code "no_profile");
//   4. a school year ("L’année scolaire est obligatoire.");
//   5. a city ("La ville est obligatoire.");
//   6. a country ("Le pays est obligatoire.");
//   7. the Direction's post among the roles ("Le poste Direction est obligatoire.");
// and, at the access step only, the Direction's access code:
//   8. given ("Choisissez le code d’accès de la Direction.");
//   9. of 4 to 8 digits ("Le code doit contenir entre 4 et 8 chiffres.");
//  10. typed the same twice ("Les deux codes ne correspondent pas.").
// Blank means empty once trimmed. No message ever holds the code: a school founded without
// it would open its Direction post, with every right, from any post locked on its devices.
std::optional<FoundingRefusal> foundingFormError(const OnboardingInput& input,
                                                 FoundingStep upTo = FoundingStep::kAccess);

// The founding form of a kept draft, with the access code typed on the access step (never
// part of the draft: it is not kept on this device).
OnboardingInput foundingInput(const OnboardingDraft& draft, std::string directionPin = "",
                              std::string directionPinConfirmation = "");

}  // namespace vantrel
