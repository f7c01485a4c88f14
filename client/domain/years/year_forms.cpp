/*
 * Implements the checks of the school-year forms, the new-year form's opening values and the
 * conversions between these forms and the screens' JSON. Each check collects messages through
 * addOnce, so every message appears once, where its rule first failed. validateSchoolYear runs
 * validateYearDates first, then sorts the periods by position and runs validatePeriod on each,
 * followed by name, position and overlap checks against earlier periods. withAddedPeriod and
 * withoutPeriod take the form by value and return an edited copy.
 */
#include "years/year_forms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "records/accessors.h"
#include "support/french_text.h"
#include "support/text.h"
#include "years/school_years.h"

namespace vantrel {
namespace {

constexpr const char* kPeriodNameRequired = "Le nom de la période est obligatoire.";
constexpr const char* kPeriodPositionInvalid = "La position de la période est invalide.";
constexpr const char* kPeriodDatesInvalid = "Les dates de la période sont invalides.";
constexpr const char* kPeriodOutsideYear =
    "La période doit rester dans les dates de l’année scolaire.";
constexpr const char* kYearNameRequired = "Le nom de l’année scolaire est obligatoire.";
constexpr const char* kYearDatesInvalid = "Les dates de l’année scolaire sont invalides.";
constexpr const char* kNoPeriod = "Ajoutez au moins une période scolaire.";
constexpr const char* kPeriodNamesRepeated = "Les noms des périodes doivent être uniques.";
constexpr const char* kPeriodPositionsRepeated = "Les positions des périodes doivent être uniques.";
constexpr const char* kPeriodsOverlap = "Les périodes scolaires ne doivent pas se chevaucher.";

// A linear search is enough for these short lists, and it keeps the first occurrence's place, so
// the messages stay in rule order.
void addOnce(std::vector<std::string>& messages, std::string_view message) {
  if (std::find(messages.begin(), messages.end(), message) == messages.end()) {
    messages.emplace_back(message);
  }
}

bool isValidPosition(double position) {
  return std::isfinite(position) && position >= 1 && position == std::floor(position);
}

// Zero-padded to four digits, so 987 gives "0987" and the dates built from it keep the YYYY-MM-DD
// shape.
std::string yearText(int year) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d", year);
  return text;
}

// A valid position is written as an integer, so 2.0 goes out as 2. Any other number keeps its
// double value, so the checks still refuse it after a round trip. An absent position is written as
// null, which readFormPosition reads back as none.
Json positionJson(const std::optional<double>& position) {
  if (!position) return nullptr;
  if (isValidPosition(*position)) return static_cast<int64_t>(*position);
  return *position;
}

// The position a form value gives: none when absent or null, else its number (0 when it is
// no number, which the checks refuse).
std::optional<double> readFormPosition(const Json& json) {
  if (!dataValue(json, {"position"})) return std::nullopt;
  return fieldNumber(json, {"position"});
}

}  // namespace

std::vector<std::string> validatePeriod(const std::string& name, double position,
                                        const std::string& startsOn, const std::string& endsOn,
                                        const std::string& yearStartsOn,
                                        const std::string& yearEndsOn) {
  std::vector<std::string> messages;
  // The name is trimmed first, so a name of blanks only counts as blank.
  if (trimmed(name).empty()) addOnce(messages, kPeriodNameRequired);
  if (!isValidPosition(position)) addOnce(messages, kPeriodPositionInvalid);
  const std::string start = trimmed(startsOn);
  const std::string end = trimmed(endsOn);
  const bool datesAreDates = isIsoDate(start) && isIsoDate(end);
  // ISO dates of the same shape sort chronologically as strings. For example, "2027-09-01" >
  // "2027-06-30" makes that pair invalid.
  if (!datesAreDates || start > end) addOnce(messages, kPeriodDatesInvalid);
  // A period with a non-date gets only the dates message, never the outside-year message.
  if (datesAreDates) {
    const std::string yearStart = trimmed(yearStartsOn);
    const std::string yearEnd = trimmed(yearEndsOn);
    // Each year bound is used only when it is itself a date, so a bad year date never produces an
    // outside-year message here.
    if ((isIsoDate(yearStart) && start < yearStart) || (isIsoDate(yearEnd) && end > yearEnd)) {
      addOnce(messages, kPeriodOutsideYear);
    }
  }
  return messages;
}

std::vector<std::string> validateYearDates(const std::string& name, const std::string& startsOn,
                                           const std::string& endsOn) {
  std::vector<std::string> messages;
  if (trimmed(name).empty()) addOnce(messages, kYearNameRequired);
  const std::string start = trimmed(startsOn);
  const std::string end = trimmed(endsOn);
  // The same string ordering as for periods applies: a start after the end fails the check.
  if (!isIsoDate(start) || !isIsoDate(end) || start > end) addOnce(messages, kYearDatesInvalid);
  return messages;
}

std::vector<std::string> validateSchoolYear(const YearForm& form) {
  // The year's own messages come first, ahead of every period message.
  std::vector<std::string> messages = validateYearDates(form.name, form.startsOn, form.endsOn);
  if (form.periods.empty()) addOnce(messages, kNoPeriod);

  struct Placed {
    const YearFormPeriod* period;
    double position;
    std::string name;  // trimmed
    std::string start;
    std::string end;
  };
  std::vector<Placed> placed;
  for (size_t i = 0; i < form.periods.size(); ++i) {
    const YearFormPeriod& period = form.periods[i];
    // The default position is the period's 1-based place in the form's list, taken before sorting.
    placed.push_back({&period, period.position.value_or(static_cast<double>(i + 1)),
                      trimmed(period.name), trimmed(period.startsOn), trimmed(period.endsOn)});
  }
  // A position that is no number goes last, so that the order stays a strict weak order.
  const auto sortKey = [](double position) {
    return std::isnan(position) ? std::numeric_limits<double>::infinity() : position;
  };
  // A stable sort keeps list order among equal positions. Of two periods at position 2, the
  // later-listed one is the one reported as repeated.
  std::stable_sort(placed.begin(), placed.end(), [&](const Placed& a, const Placed& b) {
    return sortKey(a.position) < sortKey(b.position);
  });

  // A rule failed by several periods still adds its message only once, at the first failing period
  // in position order.
  for (size_t i = 0; i < placed.size(); ++i) {
    const Placed& current = placed[i];
    for (const std::string& message : validatePeriod(current.name, current.position, current.start,
                                                     current.end, form.startsOn, form.endsOn)) {
      addOnce(messages, message);
    }
    const auto earlier = placed.begin() + static_cast<std::ptrdiff_t>(i);
    // Only earlier periods in sorted order are compared. Blank names are skipped because they
    // already produced the required-name message.
    if (!current.name.empty() && std::any_of(placed.begin(), earlier, [&](const Placed& other) {
          return equalsIgnoringCaseFrench(other.name, current.name);
        })) {
      addOnce(messages, kPeriodNamesRepeated);
    }
    // Invalid positions are skipped here, so they report only kPeriodPositionInvalid.
    if (isValidPosition(current.position) &&
        std::any_of(placed.begin(), earlier,
                    [&](const Placed& other) { return other.position == current.position; })) {
      addOnce(messages, kPeriodPositionsRepeated);
    }
  }
  // Only neighbours in position order are compared. A period ending "2027-12-20" followed by one
  // starting "2027-12-20" counts as an overlap.
  for (size_t i = 1; i < placed.size(); ++i) {
    const Placed& before = placed[i - 1];
    const Placed& after = placed[i];
    if (isIsoDate(before.end) && isIsoDate(after.start) && before.end >= after.start) {
      addOnce(messages, kPeriodsOverlap);
    }
  }
  return messages;
}

YearForm newSchoolYearForm(const ReadView& view, std::string_view schoolId, const Clock& clock) {
  // The empty string sorts before any date, so the first ISO end date found replaces it.
  std::string latestEnd;
  for (const RecordPtr& year : view.records(kYearRecordType)) {
    if (!belongsToSchool(*year, schoolId)) continue;
    const std::string endsOn = dataText(*year, {"endsOn"});
    if (isIsoDate(endsOn) && endsOn > latestEnd) latestEnd = endsOn;
  }
  // For example, a latest end of 2028-06-30 gives 2028, which yields "2028 – 2029", 2028-09-01 and
  // 2029-06-30. With no dated year, a current UTC year of 2026 gives a start year of 2027.
  const int startYear =
      latestEnd.empty()
          ? utcYear(clock.nowMillis()) + 1
          : static_cast<int>(std::chrono::year_month_day(*parseIsoDate(latestEnd)).year());
  const std::string first = yearText(startYear);
  const std::string second = yearText(startYear + 1);

  YearForm form;
  form.name = first + " – " + second;
  form.startsOn = first + "-09-01";
  form.endsOn = second + "-06-30";
  // The first period starts with the year and the third ends with it, so the defaults fill the
  // year without overlapping.
  form.periods = {
      {"Premier trimestre", 1, form.startsOn, first + "-12-20", "draft"},
      {"Deuxième trimestre", 2, second + "-01-05", second + "-03-31", "draft"},
      {"Troisième trimestre", 3, second + "-04-01", form.endsOn, "draft"},
  };
  return form;
}

YearForm withAddedPeriod(YearForm form) {
  // With three periods, this appends "Période 4" at position 4.
  const size_t place = form.periods.size() + 1;
  form.periods.push_back({"Période " + std::to_string(place), static_cast<double>(place),
                          form.startsOn, form.endsOn, "draft"});
  return form;
}

YearForm withoutPeriod(YearForm form, size_t index) {
  // An index past the end returns the form unchanged.
  if (index >= form.periods.size()) return form;
  form.periods.erase(form.periods.begin() + static_cast<std::ptrdiff_t>(index));
  // Every position is rewritten, including positions chosen by hand. For example, removing index 0
  // from positions 1, 3, 5 gives 1, 2.
  for (size_t i = 0; i < form.periods.size(); ++i) {
    form.periods[i].position = static_cast<double>(i + 1);
  }
  return form;
}

// The keys match those read by yearFormFromJson, so a form survives a round trip.
Json toJson(const YearForm& form) {
  Json periods = Json::array();
  for (const YearFormPeriod& period : form.periods) {
    periods.push_back(Json{{"name", period.name},
                           {"position", positionJson(period.position)},
                           {"startsOn", period.startsOn},
                           {"endsOn", period.endsOn},
                           {"status", period.status}});
  }
  return Json{{"name", form.name},
              {"startsOn", form.startsOn},
              {"endsOn", form.endsOn},
              {"periods", std::move(periods)}};
}

YearForm yearFormFromJson(const Json& json) {
  YearForm form;
  form.name = fieldText(json, {"name"});
  form.startsOn = fieldText(json, {"startsOn"});
  form.endsOn = fieldText(json, {"endsOn"});
  // A missing or non-array periods value leaves the list empty, which validateSchoolYear refuses
  // with kNoPeriod.
  const std::optional<Json> periods = dataValue(json, {"periods"});
  if (periods && periods->is_array()) {
    for (const Json& item : *periods) {
      form.periods.push_back({fieldText(item, {"name"}), readFormPosition(item),
                              fieldText(item, {"startsOn"}), fieldText(item, {"endsOn"}),
                              fieldText(item, {"status"})});
    }
  }
  return form;
}

PeriodForm periodFormFromJson(const Json& json) {
  PeriodForm form;
  form.id = fieldText(json, {"id"});
  // The year is looked up under both "yearId" and "schoolYearId".
  form.yearId = fieldText(json, {"yearId", "schoolYearId"});
  form.name = fieldText(json, {"name"});
  // A missing position reads as 1 here, whereas a missing position in the year form reads as none.
  form.position = readFormPosition(json).value_or(1);
  form.startsOn = fieldText(json, {"startsOn"});
  form.endsOn = fieldText(json, {"endsOn"});
  form.status = fieldText(json, {"status"});
  form.gradingProfileId = fieldText(json, {"gradingProfileId"});
  return form;
}

}  // namespace vantrel
