#pragma once
// The tables the class file exports as CSV ("Exporter" on the students and results tabs): the
// file's name, the header line and the rows, as texts and numbers. The application writes
// them with the product's one CSV writer (client/output/csv_file.h).

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "classes/class_workspace.h"

namespace vantrel {

// One value of the table: text, or a number kept as a number.
using ClassTabValue = std::variant<std::string, double>;

struct ClassTabTable {
  std::string fileName;  // "<class name>-<tab>.csv"
  std::vector<std::string> headers;
  std::vector<std::vector<ClassTabValue>> rows;
};

// The table of the tab "students" ("Élève", "Matricule", "Sexe" as "Féminin", "Masculin" or
// "Non renseigné", "Responsable", "Téléphone", "Statut") or "results" ("Matière", "Moyenne",
// "Moyenne précédente", "Couverture"; the class file has no result rows), holding the rows
// the tab's search keeps (a student's name, matricule, guardian and phone are searched).
// Returns none for another tab.
std::optional<ClassTabTable> classTabTable(const ClassWorkspace& workspace, std::string_view tab,
                                           std::string_view search);

}  // namespace vantrel
