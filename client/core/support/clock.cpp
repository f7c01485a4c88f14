/*
 * SystemClock reads the machine's wall clock. formatIsoTimestamp and parseIsoTimestamp convert
 * between milliseconds since the epoch and the UTC text form, splitting an instant into a whole
 * day plus a time of day with std::chrono.
 */
#include "support/clock.h"

#include <chrono>
#include <cstdio>

namespace vantrel {

int64_t SystemClock::nowMillis() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string formatIsoTimestamp(int64_t millisSinceEpoch) {
  using namespace std::chrono;
  // Floor division so that times before 1970 still get a positive millisecond part.
  const sys_time<milliseconds> time{milliseconds{millisSinceEpoch}};
  const auto day = floor<days>(time);
  const year_month_day date{day};
  // For example, -1 ms gives day 1969-12-31 and time 23:59:59.999.
  const hh_mm_ss<milliseconds> clock{time - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                int(clock.minutes().count()), int(clock.seconds().count()),
                int(clock.subseconds().count()));
  return text;
}

std::optional<int64_t> parseIsoTimestamp(std::string_view text) {
  using namespace std::chrono;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0, ms = 0, used = 0;
  const std::string copy(text);
  // %n counts the characters read; requiring 19 refuses fields written with fewer digits, such as
  // a one-digit month.
  if (std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &se, &used) !=
          6 ||
      used != 19)
    return std::nullopt;
  std::string_view rest = text.substr(19);
  // Only exactly three fraction digits are taken; otherwise the rest must be empty or "Z", so
  // ".5Z" is refused.
  if (rest.size() >= 4 && rest[0] == '.') {
    for (int k = 1; k <= 3; ++k) {
      if (rest[k] < '0' || rest[k] > '9') return std::nullopt;
      ms = ms * 10 + (rest[k] - '0');
    }
    rest.remove_prefix(4);
  }
  if (!(rest.empty() || rest == "Z")) return std::nullopt;
  const year_month_day date{year{y}, month{unsigned(mo)}, day{unsigned(d)}};
  // sscanf accepts any two digits, so hours, minutes and seconds are bounded here; second 60 is
  // refused.
  if (!date.ok() || h > 23 || mi > 59 || se > 59) return std::nullopt;
  const auto time = sys_days{date} + hours{h} + minutes{mi} + seconds{se} + milliseconds{ms};
  return time.time_since_epoch().count();
}

}  // namespace vantrel
