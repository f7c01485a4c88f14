#pragma once
// What the "Notes & périodes" screen shows of a section besides its rules: the caption of
// its tab, the explanation and mode of its rules card, and its periods of the year.

#include <string>
#include <string_view>
#include <vector>

#include "grading/grading_profile.h"
#include "records/read_view.h"

namespace vantrel {

// "Observations", "Compétences", or "Notes sur <defaultScale>" (a decimal comma when the
// scale is not whole), by assessment mode.
std::string sectionTabCaption(const GradingProfile& profile);

// The explanation under "Règles de <name>", chosen from the lower-cased name: "maternelle"
// or "préscolaire", else "primaire", else "secondaire", else the text naming the section.
std::string sectionRulesExplanation(std::string_view sectionName);

// "Suivi par observations", "Validation par compétences" or "Notes chiffrées".
std::string assessmentModeLabel(std::string_view assessmentMode);

// "Par <period word> · <year name>": "année", "mois", "évaluation", "trimestre", "semestre",
// "session", "module" or "période personnalisée" for annual, monthly, evaluation, trimester,
// semester, session, module, custom; "période" otherwise.
std::string periodCadenceLabel(std::string_view periodMode, std::string_view yearName);

struct SectionPeriodRow {
  std::string id;
  int position = 1;  // 1 when missing
  std::string name;
  std::string startsOn;  // ISO dates as stored; empty when missing
  std::string endsOn;
  std::string dates;  // "<start> → <end>", each as dd/mm/yyyy or "Sans date"
  std::string status;
  std::string statusLabel;  // periodStatusLabel (years/year_statuses.h)

  bool operator==(const SectionPeriodRow&) const = default;
};

// The periods of the year that belong to the section (`gradingProfileId` the section, or
// empty: every section), archived ones left out, by ascending position.
std::vector<SectionPeriodRow> listSectionPeriods(const ReadView& view, std::string_view schoolId,
                                                 std::string_view schoolYearId,
                                                 std::string_view gradingProfileId);

}  // namespace vantrel
