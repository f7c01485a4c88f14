// The school years the onboarding offers, from today's date.

#include "school/onboarding_choices.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace onboarding_choices_test {

TEST(OnboardingChoices, TheYearUnderWayAndTheOneBefore) {
  const struct {
    const char* now;
    std::vector<std::string> years;
  } cases[] = {
      {"2026-12-16T09:53:00Z", {"2026 – 2027", "2025 – 2026"}},
      {"2027-01-01T00:00:00Z", {"2026 – 2027", "2025 – 2026"}},
      {"2027-07-31T23:59:59Z", {"2026 – 2027", "2025 – 2026"}},
      // August already belongs to the year about to start.
      {"2027-08-01T00:00:00Z", {"2027 – 2028", "2026 – 2027"}},
      {"2027-09-01T08:00:00Z", {"2027 – 2028", "2026 – 2027"}},
  };
  for (const auto& test : cases) {
    const ManualClockForTest clock(*parseIsoTimestamp(test.now));
    EXPECT_EQ(foundingYearChoices(clock), test.years) << test.now;
  }
}

}  // namespace onboarding_choices_test
}  // namespace vantrel
