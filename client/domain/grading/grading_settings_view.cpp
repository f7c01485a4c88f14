/*
 * Builds the texts and period rows that the "Notes & périodes" screen shows for a section. The
 * caption, explanation and label functions depend only on their arguments. `listSectionPeriods`
 * filters the school's period records down to one year and one section, formats their dates and
 * status, and sorts them by position. Two local helpers shape numbers and ISO dates for French
 * display.
 */
#include "grading/grading_settings_view.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "grading/grading_profile.h"
#include "grading/stored_values.h"
#include "records/accessors.h"
#include "support/french_text.h"
#include "years/year_statuses.h"

namespace vantrel {
namespace {

// 20 → "20", 12.5 → "12,5".
std::string frenchNumber(double value) {
  // The number goes through its JSON text and the decimal point becomes a comma, as in 12.5 →
  // "12.5" → "12,5".
  std::string text = jsonToText(numberJson(value));
  std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

// "2026-09-01" → "01/09/2026"; a text of another form is shown as stored.
std::string shortDate(const std::string& iso) {
  // A missing date is shown as "Sans date", not as an empty cell.
  if (iso.empty()) return "Sans date";
  // `digits` checks that the characters in [from, from + count) are all digits. The unsigned cast
  // keeps `isdigit` defined for bytes of non-ASCII text.
  const auto digits = [&](size_t from, size_t count) {
    for (size_t i = from; i < from + count; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(iso[i]))) return false;
    }
    return true;
  };
  // The size test comes first and short-circuits, so `digits` never reads past the end of a text
  // shorter than ten characters.
  if (iso.size() < 10 || !digits(0, 4) || iso[4] != '-' || !digits(5, 2) || iso[7] != '-' ||
      !digits(8, 2)) {
    return iso;
  }
  // Only the first ten characters are used, so a stamp such as "2026-09-01T10:00" also shows as
  // "01/09/2026".
  return iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4);
}

bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

std::string sectionTabCaption(const GradingProfile& profile) {
  // Any mode other than observation or competency, including an unknown one, gets the numeric
  // caption built from the scale.
  if (profile.assessmentMode == "observation") return "Observations";
  if (profile.assessmentMode == "competency") return "Compétences";
  return "Notes sur " + frenchNumber(profile.defaultScale);
}

std::string sectionRulesExplanation(std::string_view sectionName) {
  // The test shows "PRÉSCOLAIRE" being matched, so the upper-case accented letter is lowered as
  // well.
  const std::string name = lowerFrench(sectionName);
  // The checks run in this order, so a name containing several levels gets the first match:
  // "Primaire et maternelle" gets the preschool text.
  if (contains(name, "maternelle") || contains(name, "préscolaire")) {
    return "Ces règles concernent uniquement les groupes de maternelle. Les profils Primaire et "
           "Secondaire restent indépendants.";
  }
  if (contains(name, "primaire")) {
    return "Ces règles concernent uniquement les classes du primaire. Elles n’affectent ni la "
           "maternelle ni le secondaire.";
  }
  if (contains(name, "secondaire")) {
    return "Ces règles concernent uniquement les classes du secondaire. Le primaire et la "
           "maternelle conservent leurs propres paramètres.";
  }
  // The fallback quotes the name as given, not its lower-cased form.
  return "Ces règles s’appliquent uniquement aux classes rattachées à " + std::string(sectionName) +
         ".";
}

std::string assessmentModeLabel(std::string_view assessmentMode) {
  if (assessmentMode == "observation") return "Suivi par observations";
  if (assessmentMode == "competency") return "Validation par compétences";
  return "Notes chiffrées";
}

std::string periodCadenceLabel(std::string_view periodMode, std::string_view yearName) {
  static constexpr std::pair<std::string_view, std::string_view> kWords[] = {
      {"annual", "année"},          {"monthly", "mois"},
      {"evaluation", "évaluation"}, {"trimester", "trimestre"},
      {"semester", "semestre"},     {"session", "session"},
      {"module", "module"},         {"custom", "période personnalisée"},
  };
  // The loop has no break, but the mode keys are distinct, so at most one entry matches. An
  // unlisted mode such as "weekly" keeps "période".
  std::string_view word = "période";
  for (const auto& [mode, label] : kWords) {
    if (mode == periodMode) word = label;
  }
  return "Par " + std::string(word) + " · " + std::string(yearName);
}

std::vector<SectionPeriodRow> listSectionPeriods(const ReadView& view, std::string_view schoolId,
                                                 std::string_view schoolYearId,
                                                 std::string_view gradingProfileId) {
  std::vector<SectionPeriodRow> rows;
  for (const RecordPtr& record : view.records("period")) {
    // Periods of other schools and archived periods are skipped before their data is parsed.
    if (record->schoolId() != schoolId || !isActiveStatus(*record)) continue;
    const Json data = record->parsedData();
    // In the test, a period stored with `school_year_id` is matched as well.
    if (fieldText(data, {"schoolYearId"}) != schoolYearId) continue;
    const std::string section = fieldText(data, {"gradingProfileId"});
    // A period without a section belongs to every section and is kept. A period naming another
    // section is dropped.
    if (!section.empty() && section != gradingProfileId) continue;

    SectionPeriodRow row;
    row.id = std::string(record->entityId());
    const std::optional<double> position = storedNumber(data, {"position"});
    // The value is cut to a whole number and clamped to ±1e9 so the cast to int stays in range.
    // For example, 2.7 → 2, and a missing position → 1.
    row.position = position ? static_cast<int>(std::clamp(std::trunc(*position), -1e9, 1e9)) : 1;
    row.name = fieldText(data, {"name"});
    row.startsOn = fieldText(data, {"startsOn"});
    row.endsOn = fieldText(data, {"endsOn"});
    row.dates = shortDate(row.startsOn) + " → " + shortDate(row.endsOn);
    row.status = fieldText(data, {"status"});
    row.statusLabel = std::string(periodStatusLabel(row.status));
    rows.push_back(std::move(row));
  }
  // `stable_sort` keeps record order among periods with equal positions.
  std::stable_sort(
      rows.begin(), rows.end(),
      [](const SectionPeriodRow& a, const SectionPeriodRow& b) { return a.position < b.position; });
  return rows;
}

}  // namespace vantrel
