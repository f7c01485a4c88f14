#include "output/csv_file.h"

#include "output/cell_text.h"

namespace vantrel {
namespace csv_file {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Whether a spreadsheet would take the text for a formula (or, after a tab or carriage return,
// for the start of one).
bool startsLikeFormula(std::string_view text) {
  if (text.empty()) return false;
  const char first = text.front();
  return first == '=' || first == '+' || first == '-' || first == '@' || first == '\t' ||
         first == '\r';
}

// One field: in double quotes, inner quotes doubled; a text that reads as a formula gets a
// leading apostrophe unless it was written from a number.
void appendField(std::string& content, std::string_view text, bool fromNumber) {
  content += '"';
  if (!fromNumber && startsLikeFormula(text)) content += '\'';
  for (const char c : text) {
    if (c == '"') content += '"';
    content += c;
  }
  content += '"';
}

// A number as JavaScript writes it (12, -2.5), the way the files of the interface did.
std::string numberField(double value) {
  return normalizedCellText(ExportCell(value));
}

}  // namespace
}  // namespace csv_file

std::string csvText(const std::vector<std::vector<CsvValue>>& lines) {
  std::string content(csv_file::kByteOrderMark);
  for (size_t line = 0; line < lines.size(); ++line) {
    if (line > 0) content += '\n';
    const std::vector<CsvValue>& values = lines[line];
    for (size_t i = 0; i < values.size(); ++i) {
      if (i > 0) content += ';';
      if (const auto* text = std::get_if<std::string>(&values[i])) {
        csv_file::appendField(content, *text, false);
      } else {
        csv_file::appendField(content, csv_file::numberField(std::get<double>(values[i])), true);
      }
    }
  }
  return content;
}

std::string datasetCsv(const ExportDataset& dataset) {
  validateExportDataset(dataset);
  std::string content(csv_file::kByteOrderMark);
  for (size_t i = 0; i < dataset.columns.size(); ++i) {
    if (i > 0) content += ';';
    csv_file::appendField(content, dataset.columns[i].label, false);
  }
  for (const std::vector<ExportCell>& row : dataset.rows) {
    content += '\n';
    for (size_t i = 0; i < row.size(); ++i) {
      if (i > 0) content += ';';
      // A cell written from a number ("-1.500 F", "-3") is no formula: it stays as printed.
      const bool fromNumber = std::holds_alternative<double>(row[i]);
      csv_file::appendField(content, printedCellText(row[i], dataset.columns[i].type), fromNumber);
    }
  }
  return content;
}

}  // namespace vantrel
