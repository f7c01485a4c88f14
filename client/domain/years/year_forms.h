#pragma once
// The forms of the school-year screens — a new year with its periods, a year edit, one
// period — their checks, and the values the new-year form opens with. Pure.
//
// Every check returns the French messages of the rules that fail, in rule order and each
// message once; the form shows the first, and the write operations (year_changes.h) raise it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/read_view.h"
#include "support/calendar_date.h"
#include "support/clock.h"
#include "support/json.h"

namespace vantrel {

// The code of the UserError raised for a form the checks refuse.
inline constexpr std::string_view kInvalidYearCode = "invalid_year";

// One period of the new-year form.
struct YearFormPeriod {
  std::string name;
  // Order within the year; nullopt writes the period's 1-based place in the list.
  std::optional<double> position;
  std::string startsOn;
  std::string endsOn;
  std::string status;  // blank writes "draft"

  bool operator==(const YearFormPeriod&) const = default;
};

// The new-year form ("Nouvelle année"). The school is always the open one.
struct YearForm {
  std::string name;
  std::string startsOn;
  std::string endsOn;
  std::vector<YearFormPeriod> periods;

  bool operator==(const YearForm&) const = default;
};

// The period dialog ("Nouvelle période" / "Modifier la période").
struct PeriodForm {
  std::string id;  // empty for a new period
  std::string yearId;
  std::string name;
  double position = 1;
  std::string startsOn;
  std::string endsOn;
  std::string status = "draft";  // blank writes "draft"
  // The section the period belongs to. Blank keeps the stored period's section, or for a new
  // period takes the school's first section that has periods (see saveRemotePeriod).
  std::string gradingProfileId;
};

// A period against the dates of its year, in this order: blank name; position not an integer
// of at least 1; a start or end that is not a date, or a start after the end; a period that
// starts before the year or ends after it (only when both of its dates are dates, and only
// against a year date that is one).
std::vector<std::string> validatePeriod(const std::string& name, double position,
                                        const std::string& startsOn, const std::string& endsOn,
                                        const std::string& yearStartsOn,
                                        const std::string& yearEndsOn);

// A year edit: blank name; a start or end that is not a date, or a start after the end.
std::vector<std::string> validateYearDates(const std::string& name, const std::string& startsOn,
                                           const std::string& endsOn);

// A new year: the checks of validateYearDates; no period; then, for each period in position
// order (a period without position counts as its 1-based place), the checks of
// validatePeriod, a name already used by an earlier period (trimmed, French case ignored) and
// a position already used; then two consecutive periods where the earlier one ends on or
// after the day the next starts. Each message appears once, where it first failed.
std::vector<std::string> validateSchoolYear(const YearForm& form);

// What the new-year form opens with. E is the latest end date of the school's years
// (schoolYearRows); without one, the year after the current UTC year stands for E's year.
// Start "<E's year>-09-01", end "<E's year + 1>-06-30", name "S – S+1" (S the start year)
// and three draft periods: "Premier trimestre" (start → S-12-20), "Deuxième trimestre"
// ((S+1)-01-05 → (S+1)-03-31) and "Troisième trimestre" ((S+1)-04-01 → end).
YearForm newSchoolYearForm(const ReadView& view, std::string_view schoolId, const Clock& clock);

// "Ajouter une période": the form with "Période <n>" appended (n: its place), draft, spanning
// the whole year, position n.
YearForm withAddedPeriod(YearForm form);
// "Retirer la période": the form without the period at `index` (no change when there is
// none), positions renumbered 1, 2, 3….
YearForm withoutPeriod(YearForm form, size_t index);

// The screen forms. Keys as the screens send them: {name, startsOn, endsOn, periods: [{name,
// position, startsOn, endsOn, status}]} and {id, yearId, name, position, startsOn, endsOn,
// status, gradingProfileId}; a missing position reads as none (year form) or 1 (period
// form), a position that is no number as not a number, so that the checks refuse it.
Json toJson(const YearForm& form);
YearForm yearFormFromJson(const Json& json);
PeriodForm periodFormFromJson(const Json& json);

}  // namespace vantrel
