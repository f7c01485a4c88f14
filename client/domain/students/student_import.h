#pragma once
// The pupils of a filled-in spreadsheet: its rows read into import rows (headers matched by
// their folded form and synonyms, values converted), then checked before anything is written.
// The spreadsheet itself is read by client/output/spreadsheet.h; the application hands its
// cells over as ImportCell, so that the rules here stand on the core alone.
//
// Pure; callable from any thread.

#include <string>
#include <string_view>
#include <vector>

#include "classes/class_list.h"

namespace vantrel {

// One cell of the imported sheet.
struct ImportCell {
  enum class Kind { kEmpty, kText, kNumber, kDate };
  Kind kind = Kind::kEmpty;
  // kText: the text; kNumber: the number as a spreadsheet shows it ("97123456", "12.5");
  // kDate: the date "yyyy-mm-dd". Empty for kEmpty.
  std::string text;
  double number = 0;  // kNumber
};

// One pupil of the file. Texts trimmed.
struct ImportRow {
  int line = 0;  // the sheet's row number (the header row is 1)
  std::string lastName;
  std::string firstName;
  std::string gender;     // "male", "female", "other" or ""
  std::string birthDate;  // "yyyy-mm-dd" or ""
  std::string birthPlace;
  std::string matricule;
  std::string className;
  std::string enrollmentType;  // "registration" or "re_registration"
  std::string guardianLastName;
  std::string guardianFirstName;
  std::string guardianRelationship;
  std::string guardianPhone;
};

struct ImportRowIssue {
  int line = 0;
  std::string message;
};

// Text folded for comparing headers and values: decomposed, combining marks U+0300–U+036F
// removed, lower-cased with the French rules, every run of characters other than a–z and 0–9
// replaced by one space, trimmed. "Prénom(s)" → "prenom s", "Téléphone" → "telephone".
std::string foldImportText(std::string_view text);

// The import rows of a sheet whose `rows[i]` is the sheet's row i + 1: the first non-empty row
// holds the headers, each later row is mapped by the header synonyms, rows without a last or first
// name (after the full-name column is tried) are dropped. A row's `line` is its row in the sheet,
// blank rows counted, so that the line a message names is the one the person finds in the
// spreadsheet. Raises UserError (code "import_without_rows") "Aucune ligne élève exploitable :
// vérifiez que la première ligne contient les en-têtes du canevas (Nom, Prénom(s), Classe…)." when
// no row results.
std::vector<ImportRow> importRowsOfSheet(const std::vector<std::vector<ImportCell>>& rows);

// Every issue of every row, in file order (a row may have several): names, class (matched to
// `classes` by folded label), matricules already known (`existingMatricules`, or an earlier
// row), duplicate rows.
std::vector<ImportRowIssue> validateImportRows(const std::vector<ImportRow>& rows,
                                               const std::vector<ClassChoice>& classes,
                                               const std::vector<std::string>& existingMatricules);

// The class of the year whose folded label equals the row's folded class name; null if none.
const ClassChoice* importRowClass(const ImportRow& row, const std::vector<ClassChoice>& classes);

}  // namespace vantrel
