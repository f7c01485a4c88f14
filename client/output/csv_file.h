#pragma once
// The one CSV writer of the product: a UTF-8 byte-order mark, then one line per row joined by a
// line feed, every field in double quotes (inner quotes doubled) and separated by ";", so that a
// spreadsheet on a French system reads the columns and the accents.
//
// A text value a spreadsheet would run as a formula — one beginning with "=", "+", "-", "@", a
// tab or a carriage return — is written with a leading apostrophe; numbers are written as they
// are.
//
// Pure; callable from any thread.

#include <string>
#include <variant>
#include <vector>

#include "output/export_dataset.h"

namespace vantrel {

// One field of a CSV line: text, or a number written as such.
using CsvValue = std::variant<std::string, double>;

inline constexpr const char* kCsvMimeType = "text/csv;charset=utf-8";

// The file's text: the byte-order mark, then the lines.
std::string csvText(const std::vector<std::vector<CsvValue>>& lines);

// The dataset as CSV: the column labels, then one line per row of printed cell texts (money and
// numbers as the PDF prints them). Validates the dataset first.
std::string datasetCsv(const ExportDataset& dataset);

}  // namespace vantrel
