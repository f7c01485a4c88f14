/*
 * Builds the lists the onboarding form offers: the school-type labels from schoolTypes(), two
 * school-year labels worked out from the clock's UTC date, and a fixed list of sixteen countries.
 */
#include "school/onboarding_choices.h"

#include <chrono>

#include "school/school_types.h"

namespace vantrel {
namespace {

std::string yearLabel(int startYear) {
  return std::to_string(startYear) + " – " + std::to_string(startYear + 1);
}

}  // namespace

std::vector<std::string> foundingYearChoices(const Clock& clock) {
  using namespace std::chrono;
  const sys_days today = floor<days>(sys_time<milliseconds>(milliseconds(clock.nowMillis())));
  const year_month_day date(today);
  const int year = static_cast<int>(date.year());
  // From August on, the year under way starts in this calendar year. On 2027-08-01 startYear is
  // 2027, giving "2027 – 2028" and "2026 – 2027". On 2027-07-31 it is 2026.
  const int startYear = date.month() >= August ? year : year - 1;
  return {yearLabel(startYear), yearLabel(startYear - 1)};
}

OnboardingChoices onboardingChoices(const Clock& clock) {
  OnboardingChoices choices;
  for (const SchoolType& type : schoolTypes()) choices.schoolTypes.emplace_back(type.label);
  choices.yearChoices = foundingYearChoices(clock);
  choices.countries = {"Bénin",         "Burkina Faso", "Cap-Vert",     "Cameroun",
                       "Côte d’Ivoire", "Gambie",       "Ghana",        "Guinée",
                       "Guinée-Bissau", "Liberia",      "Mali",         "Niger",
                       "Nigeria",       "Sénégal",      "Sierra Leone", "Togo"};
  return choices;
}

}  // namespace vantrel
