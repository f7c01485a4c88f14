#pragma once
// Reading a spreadsheet file a user chose: the sheets of an .xlsx workbook (libzip + pugixml),
// of an older binary .xls workbook (libfreexl) or of a .csv file, as rows of typed cells. The
// format is told by the file's first bytes, not by its name: a renamed picture is refused, an
// .xlsx saved as .xls is still read.
//
// The reader protects the post: it refuses a file larger than the limits before reading it,
// stops unpacking past the unpacked-size limit (a zip bomb) and stops at the row limit. Every
// refusal is a French sentence a secretary can act on.
//
// Pure; callable from any thread.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "output/export_dataset.h"

namespace vantrel {

struct SpreadsheetCell {
  enum class Kind { kEmpty, kText, kNumber, kBoolean, kDate };
  Kind kind = Kind::kEmpty;
  // kText: the text (shared, inline or rich text runs joined; a formula's cached text).
  // kDate: the calendar date "yyyy-mm-dd" of a number cell whose number format shows a day, a
  // month or a year (in the workbook's 1900 or 1904 date system; the time of day dropped), of
  // an ISO date cell, or of an .xls date cell. A number shown as a time of day or a duration
  // only ("hh:mm", "[h]:mm:ss") stays a number.
  std::string text;
  // kNumber and kBoolean (1 or 0): the value (a formula's cached value).
  double number = 0;
};

struct SpreadsheetSheet {
  std::string name;  // "Élèves"; "Feuille 1" for a CSV file
  // Rows in file order, each as long as its last non-empty cell; a row with no cell at all in
  // the file is kept as an empty row, so that `rows[i]` is the sheet's row i + 1. The sheet
  // ends at its last row holding a non-empty cell (blank formatted rows after it are dropped).
  std::vector<std::vector<SpreadsheetCell>> rows;
};

struct SpreadsheetLimits {
  size_t maxFileBytes = 20u << 20;       // on disk
  size_t maxUnpackedBytes = 200u << 20;  // the parts of an .xlsx once unzipped, all together
  size_t maxRows = 10000;                // per sheet, the header row included
};

// The sheets of the file's bytes, in workbook order. Raises OutputError with a French sentence:
//  - "Le fichier dépasse 20 Mo : enregistrez-le sans images ni mise en forme superflue." (the
//    limit in the message follows `limits`);
//  - "Ce fichier n’est pas un classeur lisible : choisissez un fichier .xlsx, .xls ou .csv.";
//  - "Le classeur est endommagé ou incomplet : enregistrez-le de nouveau puis réessayez.";
//  - "Le classeur est protégé par un mot de passe : retirez la protection puis réessayez.";
//  - "Le classeur dépasse 200 Mo une fois décompressé : il ne peut pas être lu.";
//  - "La feuille « <name> » dépasse 10 000 lignes : importez-la en plusieurs fichiers.";
//  - "Le classeur contient trop de cellules : gardez seulement les feuilles et les colonnes
//    utiles puis réessayez." (cells far to the right or far down cost every cell before them);
//  - "Le classeur ne contient aucune feuille.";
//  - for an .xls file, read by its library from a temporary copy: "Le classeur n’a pas pu être
//    lu : le dossier temporaire du poste n’accepte pas d’écriture.".
// French typography puts a no-break space (U+00A0) before the colons and inside « », and a
// narrow no-break space (U+202F) between the thousands of "10 000".
// The row limit counts a sheet's rows up to its last non-empty cell.
// A CSV file is UTF-8 (with or without a byte-order mark) or, when not valid UTF-8,
// Windows-1252; its separator is ";", "," or a tab, whichever the first line holds more of
// outside quotes (a tab only when it outnumbers both); quoted fields may hold separators,
// doubled quotes and line breaks; lines end with CRLF, LF or CR. Its cells are text, an empty
// field an empty cell.
std::vector<SpreadsheetSheet> readSpreadsheet(std::string_view bytes,
                                              const SpreadsheetLimits& limits = {});

// The refusal of a file over `limits.maxFileBytes`, for a caller that refuses such a file before
// handing its bytes over (the import page checks the size it is told).
std::string spreadsheetTooLargeMessage(const SpreadsheetLimits& limits);

}  // namespace vantrel
