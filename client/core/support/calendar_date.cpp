/*
 * Converts between "yyyy-mm-dd" text and std::chrono days. Parsing checks the fixed layout, reads
 * each field's digits, then lets year_month_day refuse days that do not exist; formatting and
 * utcYear go back through year_month_day.
 */
#include "support/calendar_date.h"

#include <cstdio>

namespace vantrel {
namespace {

// The number written by text[from, from + count), or -1 when a character is no digit.
int digitsAt(std::string_view text, size_t from, size_t count) {
  int value = 0;
  for (size_t i = from; i < from + count; ++i) {
    // Any non-digit, a sign or blank included, gives -1, which parseIsoDate reads as a refusal;
    // four digits give at most 9999.
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::optional<std::chrono::sys_days> parseIsoDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const int year = digitsAt(text, 0, 4);
  const int month = digitsAt(text, 5, 2);
  const int day = digitsAt(text, 8, 2);
  if (year < 0 || month < 0 || day < 0) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{year},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  // ok() refuses month 00 or 13 and days past the month's end, such as "2027-02-29", since 2027 is
  // no leap year.
  if (!date.ok()) return std::nullopt;
  return std::chrono::sys_days(date);
}

std::string formatIsoDate(std::chrono::sys_days day) {
  const std::chrono::year_month_day date{day};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

int utcYear(int64_t millisSinceEpoch) {
  const auto day =
      std::chrono::floor<std::chrono::days>(std::chrono::sys_time<std::chrono::milliseconds>(
          std::chrono::milliseconds(millisSinceEpoch)));
  return static_cast<int>(std::chrono::year_month_day(day).year());
}

}  // namespace vantrel
