#pragma once
// Calendar rules of a school year set up from a label: its dates ("2026 – 2027" runs from
// 2026-09-01 to 2027-07-31) and the split of a year into periods of even length.

#include <string>
#include <vector>

namespace vantrel {

struct DateRange {
  std::string startsOn;  // ISO dates
  std::string endsOn;
  bool operator==(const DateRange&) const = default;
};

// The groups of four digits of the label give the start year (else `currentYear`) and the end
// year (else the start year + 1): 1 September to 31 July.
DateRange yearDatesFromLabel(const std::string& label, int currentYear);

// `count` periods between the two ISO dates, each as long as the others to the day (the
// remainder spread by flooring), the last ending on the year's end; a period never ends
// before it starts. Dates that do not read give no periods.
std::vector<DateRange> splitIntoPeriods(const std::string& startsOn, const std::string& endsOn,
                                        int count);

}  // namespace vantrel
