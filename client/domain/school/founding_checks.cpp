/*
 * Implements the founding form's checks. foundingFormError tests the school-step rules in a fixed
 * order and returns the first refusal, stopping there for the school step before the access-code
 * rules. foundingInput rebuilds the form from a kept draft and the code typed at the access step.
 */
#include "school/founding_checks.h"

#include <algorithm>

#include "access/pin_hash.h"
#include "school/school_types.h"
#include "support/text.h"

namespace vantrel {
namespace {

// Every refusal but the no-profile one carries the code invalid_form.
FoundingRefusal invalid(const char* message) {
  return {message, "invalid_form"};
}

// A field of only spaces counts as empty.
bool blank(const std::string& text) {
  return trimmed(text).empty();
}

}  // namespace

std::optional<FoundingRefusal> foundingFormError(const OnboardingInput& input, FoundingStep upTo) {
  if (blank(input.schoolName)) return invalid("Le nom de l’établissement est obligatoire.");
  if (input.schoolTypes.empty()) return invalid("Choisissez au moins un type d’enseignement.");
  // Types are present but refused when they map to no preset key.
  if (presetKeysForSchoolTypes(input.schoolTypes).empty()) {
    return FoundingRefusal{"Aucun profil pédagogique ne correspond à cet établissement.",
                           "no_profile"};
  }
  if (blank(input.year)) return invalid("L’année scolaire est obligatoire.");
  if (blank(input.city)) return invalid("La ville est obligatoire.");
  if (blank(input.country)) return invalid("Le pays est obligatoire.");
  if (std::find(input.roles.begin(), input.roles.end(), "direction") == input.roles.end()) {
    return invalid("Le poste Direction est obligatoire.");
  }
  if (upTo == FoundingStep::kSchool) return std::nullopt;
  // An empty code is reported before its format is checked, so an empty code gives this message
  // whatever the confirmation holds.
  if (input.directionPin.empty()) return invalid("Choisissez le code d’accès de la Direction.");
  if (!isValidPin(input.directionPin))
    return invalid("Le code doit contenir entre 4 et 8 chiffres.");
  if (input.directionPinConfirmation != input.directionPin) {
    return invalid("Les deux codes ne correspondent pas.");
  }
  return std::nullopt;
}

OnboardingInput foundingInput(const OnboardingDraft& draft, std::string directionPin,
                              std::string directionPinConfirmation) {
  // roles is not taken from the draft, so it keeps OnboardingInput's own default.
  return OnboardingInput{.schoolName = draft.schoolName,
                         .schoolTypes = draft.schoolTypes,
                         .year = draft.year,
                         .city = draft.city,
                         .country = draft.country,
                         .directionPin = std::move(directionPin),
                         .directionPinConfirmation = std::move(directionPinConfirmation)};
}

}  // namespace vantrel
