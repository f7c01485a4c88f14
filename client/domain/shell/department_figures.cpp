/*
 * Words the two figures of each department card from SchoolStats. Holding finance.read swaps
 * direction's second figure for the amount collected and adds the finance entry.
 */
#include "shell/department_figures.h"

#include <algorithm>

#include "support/money.h"

namespace vantrel {
namespace {

// Counts of 0 and 1 take the singular: "1 élève", "0 élève", "2 élèves".
std::string counted(int64_t count, const char* singular, const char* plural) {
  return formatGrouped(count) + " " + (count > 1 ? plural : singular);
}

}  // namespace

std::map<std::string, std::vector<std::string>> departmentFigures(
    const SchoolStats& stats, const std::vector<std::string>& permissions) {
  // The permission must be held exactly as "finance.read".
  const bool finance =
      std::find(permissions.begin(), permissions.end(), "finance.read") != permissions.end();
  std::map<std::string, std::vector<std::string>> figures;
  figures["direction"] = {counted(stats.students, "élève", "élèves"),
                          finance ? formatMoney(stats.paid) + " encaissés"
                                  : counted(stats.teachers, "enseignant", "enseignants")};
  figures["administration"] = {counted(stats.classes, "classe", "classes"),
                               counted(stats.teachers, "enseignant", "enseignants")};
  // "cours" is the same in both forms, so only the note figure changes with the count.
  figures["pedagogy"] = {counted(stats.courses, "cours", "cours"),
                         counted(stats.grades, "note saisie", "notes saisies")};
  // Without finance.read the map has no "finance" key at all, which is how the card learns it has
  // no figures.
  if (finance)
    figures["finance"] = {formatMoney(stats.paid) + " encaissés",
                          formatMoney(stats.remaining) + " à recouvrer"};
  return figures;
}

}  // namespace vantrel
