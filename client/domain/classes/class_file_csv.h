#pragma once
// The CSV files of the class file's tables ("Exporter" on the students and results tabs): a
// UTF-8 byte-order mark, then one line per row — the headers first — every value in double
// quotes (inner quotes doubled) and separated by ";", so that a spreadsheet opened on a
// French system reads the columns and the accents.
//
// A text value that a spreadsheet would run as a formula — one beginning with "=", "+", "-",
// "@", a tab or a carriage return — is written with a leading apostrophe; numbers are written
// as they are.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "classes/class_workspace.h"

namespace vantrel {

// One value of a CSV line: text, or a number written as such.
using CsvValue = std::variant<std::string, double>;

// The file's text: the byte-order mark, the header line and one line per row, lines ended by
// "\r\n".
std::string csvTable(const std::vector<std::string>& headers,
                     const std::vector<std::vector<CsvValue>>& rows);

struct CsvFile {
  std::string fileName;  // "<class name>-<tab>.csv"
  std::string mimeType;  // "text/csv;charset=utf-8"
  std::string content;
};

// The file of the tab "students" ("Élève", "Matricule", "Sexe" as "Féminin", "Masculin" or
// "Non renseigné", "Responsable", "Téléphone", "Statut") or "results" ("Matière", "Moyenne",
// "Moyenne précédente", "Couverture"; the class file has no result rows), holding the rows
// the tab's search keeps (a student's name, matricule, guardian and phone are searched).
// Returns none for another tab.
std::optional<CsvFile> classTabCsv(const ClassWorkspace& workspace, std::string_view tab,
                                   std::string_view search);

}  // namespace vantrel
