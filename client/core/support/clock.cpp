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
  const hh_mm_ss<milliseconds> clock{time - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                int(clock.minutes().count()), int(clock.seconds().count()),
                int(clock.subseconds().count()));
  return text;
}

}  // namespace vantrel
