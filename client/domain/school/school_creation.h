#pragma once
// Founding a school from the onboarding form: the checks made before the service is asked to
// create it, and the one batch that gives the new school its identity, its first year, one
// section per kind of teaching chosen (with their periods and evaluation types) and the
// Direction's post.

#include <optional>
#include <string>
#include <vector>

#include "support/random.h"
#include "sync/workspace_store.h"

namespace vantrel {

struct OnboardingInput {
  std::string schoolName;
  std::vector<std::string> schoolTypes;  // labels, as chosen
  std::string year;                      // label, e.g. "2026 – 2027"
  std::string city;
  std::string country;
  std::vector<std::string> roles = {"direction"};
  // The Direction's access code, typed twice on the onboarding's "Compte & accès" step. Only
  // its hash is written; the code itself is kept nowhere.
  std::string directionPin;
  std::string directionPinConfirmation;
};

// The labels joined by " · ", as the school record keeps them.
std::string joinedSchoolTypes(const std::vector<std::string>& labels);

// The first failed check before anything is asked of the service: the name, the year, the
// Direction's post among the roles, then a Direction code that is given (see
// directionCodeError). (The device lock is the workstation's check.)
std::optional<std::string> foundingInputError(const OnboardingInput& input);

// The check of the Direction's access code, in this order: a code is required ("Choisissez le
// code d’accès de la Direction."), of 4 to 8 digits ("Le code doit contenir entre 4 et 8
// chiffres."), typed the same twice ("Les deux codes ne correspondent pas."). A school founded
// without it would open its Direction post, with every right, from any post locked on any of
// its devices. No message ever holds the code.
std::optional<std::string> directionCodeError(const std::string& pin,
                                              const std::string& confirmation);

// The founding batch of the school `schoolId`, in this order: the school, its year (active,
// dates from the label, `currentYear` when it names none), each section with its periods and
// evaluation types, the posts. The Direction's post carries the hash of `directionPin` when one
// is given (salted from `random`; about 0.1 s), else no PIN. Raises UserError "Aucun profil
// pédagogique ne correspond à cet établissement." when no chosen type names a preset.
std::vector<RecordChange> planFoundingBatch(const std::string& schoolId,
                                            const OnboardingInput& input, int currentYear,
                                            RandomSource& random);

}  // namespace vantrel
