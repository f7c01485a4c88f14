/*
 * Turns a year label into ISO start and end dates and splits a date range into periods of even
 * length. It parses and formats days through the calendar date helpers.
 */
#include "school/year_calendar.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <regex>

#include "support/calendar_date.h"

namespace vantrel {

using Days = std::chrono::sys_days;

DateRange yearDatesFromLabel(const std::string& label, int currentYear) {
  // Built once and reused, since compiling a regex is costly. Only the first two matches are used.
  static const std::regex fourDigits("\\d{4}");
  std::vector<int> years;
  for (auto it = std::sregex_iterator(label.begin(), label.end(), fourDigits);
       it != std::sregex_iterator(); ++it) {
    years.push_back(std::stoi(it->str()));
  }
  const int start = years.empty() ? currentYear : years[0];
  const int end = years.size() > 1 ? years[1] : start + 1;
  char startsOn[16];
  char endsOn[16];
  std::snprintf(startsOn, sizeof startsOn, "%04d-09-01", start);
  std::snprintf(endsOn, sizeof endsOn, "%04d-07-31", end);
  return {startsOn, endsOn};
}

std::vector<DateRange> splitIntoPeriods(const std::string& startsOn, const std::string& endsOn,
                                        int count) {
  const std::optional<Days> start = parseIsoDate(startsOn);
  const std::optional<Days> end = parseIsoDate(endsOn);
  if (!start || !end || count <= 0) return {};
  // Whole days, at least one: the same floor as a length in milliseconds divided by count.
  const int64_t length = std::max<int64_t>(1, (*end - *start).count() + 1);
  std::vector<DateRange> periods;
  for (int k = 0; k < count; ++k) {
    // With 334 days and 3 periods, the periods start at days 0, 111 and 222 and end at days 110,
    // 221 and 333, which is the end date.
    const Days from = *start + std::chrono::days(length * k / count);
    Days to = *start + std::chrono::days(length * (k + 1) / count) - std::chrono::days(1);
    // When count exceeds the length, the floors can make `to` fall before `from`: a 1-day range
    // split in 2 gives day −1 for the first end, which is raised to day 0.
    to = std::max(to, from);
    periods.push_back({formatIsoDate(from), formatIsoDate(to)});
  }
  return periods;
}

}  // namespace vantrel
