/*
 * Turns a stored status string into the French word shown for a year, a year's band or a period.
 * Each function compares against known values in turn and ends on a catch-all word, so an empty or
 * unknown status still gets a label.
 */
#include "years/year_statuses.h"

namespace vantrel {

std::string_view yearStatusLabel(std::string_view status, YearStatusPlace place) {
  const bool page = place == YearStatusPlace::kPage;
  if (status == kYearActive) return page ? "Année active" : "En cours";
  if (status == kYearDraft) return "Brouillon";
  if (status == kYearClosed) return page ? "Année clôturée" : "Terminée";
  return "Archivée";
}

std::string_view yearBand(std::string_view status) {
  if (status == kYearActive) return "ANNÉE ACTIVE";
  if (status == kYearDraft) return "PRÉPARATION";
  return "HISTORIQUE";
}

std::string_view periodStatusLabel(std::string_view status) {
  // Three stored values share one label.
  if (status == "draft" || status == "planned" || status == "scheduled") return "À venir";
  if (status == "open") return "En cours";
  if (status == "locked") return "Verrouillée";
  if (status == "closed") return "Clôturée";
  return "Indéterminé";
}

}  // namespace vantrel
