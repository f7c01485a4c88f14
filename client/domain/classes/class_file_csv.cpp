/*
 * Builds the CSV table of one class-file tab from the class workspace, keeping only the students
 * the tab's search matches and turning stored gender codes into French labels.
 */
#include "classes/class_file_csv.h"

#include "records/search.h"
#include "support/french_text.h"

namespace vantrel {
namespace {

// The stored gender is lower-cased first, so "F", "Female" and "Féminin" all give "Féminin"; a
// blank or any other value gives "Non renseigné".
std::string sexLabel(std::string_view gender) {
  const std::string lower = lowerFrench(gender);
  if (lower == "f" || lower == "female" || lower == "féminin") return "Féminin";
  if (lower == "m" || lower == "male" || lower == "masculin") return "Masculin";
  return "Non renseigné";
}

}  // namespace

std::optional<ClassTabTable> classTabTable(const ClassWorkspace& workspace, std::string_view tab,
                                           std::string_view search) {
  // A class named "6e A" exporting the "students" tab gets the file name "6e A-students.csv".
  ClassTabTable table{.fileName = workspace.file.row.name + "-" + std::string(tab) + ".csv"};
  if (tab == "students") {
    table.headers = {"Élève", "Matricule", "Sexe", "Responsable", "Téléphone", "Statut"};
    for (const ClassStudent& student : workspace.students) {
      if (!matchesSearch(
              {student.fullName, student.matricule, student.guardianName, student.guardianPhone},
              search)) {
        continue;
      }
      table.rows.push_back({student.fullName, student.matricule, sexLabel(student.gender),
                            student.guardianName, student.guardianPhone,
                            enrollmentStatusLabel(student.status)});
    }
  } else if (tab == "results") {
    // Only the headers are set for this tab; no row is ever added.
    table.headers = {"Matière", "Moyenne", "Moyenne précédente", "Couverture"};
  } else {
    return std::nullopt;
  }
  return table;
}

}  // namespace vantrel
