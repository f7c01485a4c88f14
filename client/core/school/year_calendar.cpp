/*
 * Date helpers for a school year: a label gives the year's default dates, and a date range is cut
 * into consecutive periods. Dates are read and written as YYYY-MM-DD text through std::chrono
 * days.
 */
#include "school/year_calendar.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <regex>

namespace vantrel {
namespace {

using Days = std::chrono::sys_days;

std::optional<Days> parseDate(const std::string& text) {
  int year = 0;
  unsigned month = 0;
  unsigned day = 0;
  // sscanf needs no zero padding ("2024-9-1" is read) and ignores any text after the day;
  // date.ok() below rejects days such as 2025-02-30.
  if (std::sscanf(text.c_str(), "%d-%u-%u", &year, &month, &day) != 3) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
  if (!date.ok()) return std::nullopt;
  return Days(date);
}

std::string formatDate(Days days) {
  const std::chrono::year_month_day date{days};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

}  // namespace

DateRange yearDatesFromLabel(const std::string& label, int currentYear) {
  static const std::regex fourDigits("\\d{4}");
  std::vector<int> years;
  for (auto it = std::sregex_iterator(label.begin(), label.end(), fourDigits); it != std::sregex_iterator(); ++it) {
    years.push_back(std::stoi(it->str()));
  }
  // Only the first two runs of four digits count. "2024-2025" gives 2024-09-01 to 2025-07-31; a
  // single year ends the next July; a label with no year starts in currentYear.
  const int start = years.empty() ? currentYear : years[0];
  const int end = years.size() > 1 ? years[1] : start + 1;
  char startsOn[16];
  char endsOn[16];
  std::snprintf(startsOn, sizeof startsOn, "%04d-09-01", start);
  std::snprintf(endsOn, sizeof endsOn, "%04d-07-31", end);
  return {startsOn, endsOn};
}

std::vector<DateRange> splitIntoPeriods(const std::string& startsOn, const std::string& endsOn, int count) {
  const std::optional<Days> start = parseDate(startsOn);
  const std::optional<Days> end = parseDate(endsOn);
  if (!start || !end || count <= 0) return {};
  // Whole days, at least one: the same floor as a length in milliseconds divided by count.
  const int64_t length = std::max<int64_t>(1, (*end - *start).count() + 1);
  std::vector<DateRange> periods;
  for (int k = 0; k < count; ++k) {
    // Period k covers days floor(length·k/count) to floor(length·(k+1)/count) − 1, so ten days in
    // three periods give 3, 3 and 4 days. When count exceeds the number of days, to is clamped to
    // from and a day appears in more than one period.
    const Days from = *start + std::chrono::days(length * k / count);
    Days to = *start + std::chrono::days(length * (k + 1) / count) - std::chrono::days(1);
    to = std::max(to, from);
    periods.push_back({formatDate(from), formatDate(to)});
  }
  return periods;
}

}  // namespace vantrel
