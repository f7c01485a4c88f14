#pragma once
// What the onboarding form offers to choose from: the school types (each seeds one section,
// school_types.h), the school years and the countries.

#include <string>
#include <vector>

#include "support/clock.h"

namespace vantrel {

struct OnboardingChoices {
  std::vector<std::string> schoolTypes;  // labels, in the order offered
  std::vector<std::string> yearChoices;  // "2026 – 2027", "2025 – 2026"
  std::vector<std::string> countries;    // the countries offered, Bénin first
};

// The school year under way today and the one before it, as labels "S – S+1" (an en dash
// between spaces). A school year runs from 1 September to 31 July (year_calendar.h); August
// already belongs to the year about to start. Today is the clock's UTC date.
std::vector<std::string> foundingYearChoices(const Clock& clock);

OnboardingChoices onboardingChoices(const Clock& clock);

}  // namespace vantrel
