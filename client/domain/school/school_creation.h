#pragma once
// Founding a school from the onboarding form: the checks made before the service is asked to
// create it, and the one batch that gives the new school its identity, its first year, one
// section per kind of teaching chosen (with their periods and evaluation types) and the
// Direction's post.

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

// The founding batch of the school `schoolId`, in this order: the school, its year (active,
// dates from the label, `currentYear` when it names none), each section with its periods and
// evaluation types, the posts. The Direction's post carries the hash of `directionPin` (salted
// from `random`; about 0.1 s). Raises UserError with the first rule of the founding form that
// fails (foundingFormError, school/founding_checks.h): a refused form plans nothing.
std::vector<RecordChange> planFoundingBatch(const std::string& schoolId,
                                            const OnboardingInput& input, int currentYear,
                                            RandomSource& random);

}  // namespace vantrel
