#pragma once
// Private to the spreadsheet reader: the reader of each format behind readSpreadsheet, and what
// they share — the French refusals, the sheet being filled under the limits, serial dates.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "output/spreadsheet.h"

namespace vantrel {

// The refusals, each an OutputError with its French sentence.
[[noreturn]] void failNotAWorkbook();
[[noreturn]] void failDamagedWorkbook();
[[noreturn]] void failPasswordProtected();
[[noreturn]] void failUnpackedTooLarge(const SpreadsheetLimits& limits);
[[noreturn]] void failTooManyCells();

// The readers, called once the format is known and the file's size checked. Each returns the
// sheets in workbook order or raises an OutputError of the list in spreadsheet.h.
std::vector<SpreadsheetSheet> readXlsxWorkbook(std::string_view bytes,
                                               const SpreadsheetLimits& limits);
std::vector<SpreadsheetSheet> readXlsWorkbook(std::string_view bytes,
                                              const SpreadsheetLimits& limits);
SpreadsheetSheet readCsvSheet(std::string_view bytes, const SpreadsheetLimits& limits);

// Whether the bytes read as text a CSV reader can take: no NUL byte and no control character
// other than tabs, line breaks and page breaks (a picture or an archive has many).
bool looksLikeText(std::string_view bytes);

// The calendar date "yyyy-mm-dd" of a spreadsheet serial number: whole days since 1899-12-30
// (the 1900 system, whose day 60 is the fictitious 29 February 1900: counting from the 30th
// rather than the 31st of December keeps every later date right) or since 1904-01-01 (the
// 1904 system); the time of day is dropped. Empty when the number is no day between year 1900
// (1904) and 9999.
std::string serialDateText(double serial, bool date1904);

// The cells of all the sheets of one workbook, padding included, stop here: a row is a vector
// of cells, so a single cell far to the right or far down costs every cell before it. A
// workbook past it is refused rather than exhausting the post's memory.
inline constexpr size_t kMaxWorkbookCells = 2'000'000;

// One sheet filled cell by cell, in any order, under the limits: a non-empty cell past the
// row limit refuses the sheet ("La feuille « … » dépasse 10 000 lignes…"), and the cells of
// the workbook, counted with `cellsSoFar` shared by its sheets, past kMaxWorkbookCells refuse
// the workbook. Rows end at their last non-empty cell and the sheet at its last row holding
// one: empty cells (a styled blank) are never stored.
class SheetFiller {
 public:
  SheetFiller(std::string name, const SpreadsheetLimits& limits, size_t& cellsSoFar);

  // `row` and `column` count from 0. An empty cell is ignored.
  void put(size_t row, size_t column, SpreadsheetCell cell);

  SpreadsheetSheet finish() { return std::move(sheet_); }

 private:
  SpreadsheetSheet sheet_;
  const SpreadsheetLimits& limits_;
  size_t& cellsSoFar_;
};

}  // namespace vantrel
