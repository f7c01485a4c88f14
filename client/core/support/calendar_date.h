#pragma once
// Calendar dates as the records write them: "2026-09-01", year-month-day, no time zone.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// The day written exactly as "yyyy-mm-dd" when it exists ("2027-02-29" does not); else none.
std::optional<std::chrono::sys_days> parseIsoDate(std::string_view text);
inline bool isIsoDate(std::string_view text) {
  return parseIsoDate(text).has_value();
}
std::string formatIsoDate(std::chrono::sys_days day);

// The calendar year of an instant, in UTC.
int utcYear(int64_t millisSinceEpoch);

}  // namespace vantrel
