#pragma once
// An export dataset: a table as a screen shows it, with what a file needs around it (title,
// school, year, the filters it was chosen by). The workbook, PDF and CSV writers all take one;
// `validateExportDataset` is checked before any file is written.
//
// Pure; callable from any thread.

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "support/json.h"

namespace vantrel {

// How a column's values are formatted: an amount in whole francs, a count or quantity, a
// calendar date, a short state label, or text.
enum class ColumnType { kText, kNumber, kMoney, kDate, kStatus };

struct ExportColumn {
  std::string label;
  ColumnType type = ColumnType::kText;
  std::optional<double> width;  // characters; the workbook's column width when given
};

// One value of a row: nothing, text, a number or a calendar date.
using ExportCell = std::variant<std::monostate, std::string, double, std::chrono::sys_days>;

struct ExportDataset {
  std::string title;
  std::string subtitle;  // "" when missing: the files say "Liste détaillée"
  std::string schoolName;
  std::string yearName;
  std::string fileName;              // base of the file name; "" for the title
  std::vector<std::string> filters;  // as a person reads them; blank entries are ignored
  std::vector<ExportColumn> columns;
  std::vector<std::vector<ExportCell>> rows;  // one value per column
};

// The moment an export is made, on the school's local clock: it is printed in the files
// ("Export du 31 mars 2027 à 14:05") and dates the file name.
struct ExportMoment {
  std::chrono::sys_days day;
  int hour = 0;
  int minute = 0;
};

// The local time of the machine now.
ExportMoment exportMomentNow();

// A dataset that cannot be written, or a file that could not be: the French message says
// which.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raises OutputError "L’export ne contient aucune colonne." without columns, and "L’export est
// incohérent : <c> colonne(s) attendue(s), <n> valeur(s) reçue(s)." for the first row whose
// length differs from the number of columns. French typography puts a no-break space (U+00A0)
// before the colons of these messages.
void validateExportDataset(const ExportDataset& dataset);

// The dataset of its JSON form {title, subtitle?, schoolName, yearName, fileName?, filters?,
// columns: [{label, type?, width?}], rows}. A row is a list of values, one per column, or an
// object of values by column `key` (the form the core's list exports take). A value is null,
// text, a number, or a date: {"date": "2027-03-12"}, or in a "date" column a text written
// "yyyy-mm-dd". Raises OutputError "Le jeu de données d’export est mal formé : <what>." when the
// JSON does not have that shape, <what> naming the field, column or row at fault; it does not
// validate row lengths (validateExportDataset does). Only `title` is required among the texts.
ExportDataset exportDatasetFromJson(const Json& json);

}  // namespace vantrel
