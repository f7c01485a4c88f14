/*
 * Writes an ExportDataset as a one-sheet workbook, sheet "Liste", through libxlsxwriter in
 * constant-memory mode: four merged title rows, a label row carrying an autofilter, then striped
 * data rows. write() validates the dataset and the sheet limits and measures the column widths
 * before the file is opened. It then sets the widths, and SheetWriter emits every row strictly top
 * to bottom. Formats hands out one shared format per distinct CellStyle. The autofilter, margins
 * and document properties come last, and WorkbookFile::finish ends the file.
 */
#include "output/styled_workbook.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <compare>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/cell_text.h"
#include "output/workbook_file.h"
#include "support/text.h"

namespace vantrel {
namespace styled_workbook {
namespace {

// The workbook's palette.
constexpr lxw_color_t kTeal = 0x087F75;
constexpr lxw_color_t kDarkTeal = 0x075B57;
constexpr lxw_color_t kLightTeal = 0xE6F5F2;
constexpr lxw_color_t kGold = 0xE4A55D;
constexpr lxw_color_t kNavy = 0x102C3C;
constexpr lxw_color_t kSlate = 0x667D89;
constexpr lxw_color_t kLine = 0xDCE8EB;
constexpr lxw_color_t kWhite = 0xFFFFFF;
constexpr lxw_color_t kAlternateRow = 0xF7FAFA;

constexpr std::string_view kFont = "Aptos";
constexpr std::string_view kTitleFont = "Aptos Display";

// Money is shown grouped by thousands with no decimals, followed by a space and F; the grouping
// mark is the reader's own.
constexpr std::string_view kMoneyFormat = "#,##0 \"F\"";
constexpr std::string_view kNumberFormat = "#,##0";
constexpr std::string_view kDateFormat = "dd/mm/yyyy";
// "@" is the spreadsheet text format, so a value typed into the cell later also stays text.
constexpr std::string_view kTextFormat = "@";

// Rows (0-based) of the sheet: four title rows, the labels, then the data.
constexpr lxw_row_t kLabelRow = 4;
constexpr lxw_row_t kFirstDataRow = 5;
// One height for each title row, indexed by rows 0 to 3.
constexpr double kTitleRowHeights[] = {31, 20, 18, 28};
constexpr double kLabelRowHeight = 28;
constexpr double kDataRowHeight = 22;

// Column widths look at this many rows at most, so that a long list costs no more to measure.
constexpr size_t kWidthSampleRows = 500;

// What a sheet and a cell can hold.
constexpr size_t kMaxSheetRows = 1048576;
constexpr size_t kMaxSheetColumns = 16384;
constexpr size_t kMaxCellCharacters = 32767;

// The text cut to what a cell holds, at a character boundary.
std::string cellSized(std::string text) {
  if (text.size() <= kMaxCellCharacters) return text;  // fewer bytes than the limit in characters
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only lead bytes, those not of the form 10xxxxxx, are counted. When the lead byte one past
    // the limit is reached, i is where that character starts, so resize(i) keeps exactly the limit
    // and never half a sequence. With a limit of 2, "aéb" has lead bytes at 0, 1 and 3, and at i =
    // 3 it is cut to "aé".
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 &&
        characters++ == kMaxCellCharacters) {
      text.resize(i);
      break;
    }
  }
  return text;
}

std::string cellText(const ExportCell& cell) {
  return cellSized(normalizedCellText(cell));
}

std::string cellText(const std::string& text) {
  return cellText(ExportCell{text});
}

// A cell's look; equal looks share one format of the workbook.
struct CellStyle {
  std::string_view font = kFont;
  double size = 10;
  bool bold = false;
  lxw_color_t color = kNavy;
  std::optional<lxw_color_t> fill;
  bool alignRight = false;
  std::string_view numberFormat;
  uint8_t bottomBorder = LXW_BORDER_NONE;
  lxw_color_t bottomBorderColor = 0;

  // The defaulted ordering compares every field, optional fill included, so CellStyle can key the
  // map, and styles differing in any one field get separate formats.
  auto operator<=>(const CellStyle&) const = default;
};

// Caches one lxw_format per look, so repeated cells reuse a format instead of adding one per cell.
// The pointers belong to the workbook.
class Formats {
 public:
  explicit Formats(lxw_workbook* workbook) : workbook_(workbook) {}

  lxw_format* of(const CellStyle& style) {
    auto found = made_.find(style);
    if (found != made_.end()) return found->second;
    lxw_format* format = requireWorkbookObject(workbook_add_format(workbook_));
    format_set_font_name(format, std::string(style.font).c_str());
    format_set_font_size(format, style.size);
    format_set_font_color(format, style.color);
    if (style.bold) format_set_bold(format);
    if (style.fill) {
      format_set_pattern(format, LXW_PATTERN_SOLID);
      format_set_bg_color(format, *style.fill);
    }
    // Horizontal and vertical alignment are separate settings in the library, so this call and the
    // next both take effect.
    format_set_align(format, style.alignRight ? LXW_ALIGN_RIGHT : LXW_ALIGN_LEFT);
    format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
    // With no number format the cell keeps the General format.
    if (!style.numberFormat.empty()) {
      format_set_num_format(format, std::string(style.numberFormat).c_str());
    }
    if (style.bottomBorder != LXW_BORDER_NONE) {
      format_set_bottom(format, style.bottomBorder);
      format_set_bottom_color(format, style.bottomBorderColor);
    }
    made_.emplace(style, format);
    return format;
  }

 private:
  lxw_workbook* workbook_;
  std::map<CellStyle, lxw_format*> made_;
};

bool rightAligned(ColumnType type) {
  return type == ColumnType::kMoney || type == ColumnType::kNumber;
}

// Width in characters: the one asked for, else the longest of the label and the texts of the
// first rows, with room around it, between 12 and 60.
std::vector<double> columnWidths(const ExportDataset& dataset) {
  std::vector<double> widths;
  const size_t sampled = std::min(dataset.rows.size(), kWidthSampleRows);
  for (size_t column = 0; column < dataset.columns.size(); ++column) {
    const ExportColumn& spec = dataset.columns[column];
    // An asked-for width is used only when it is finite and positive, and it is capped at 255. A
    // width that is NaN, infinite or zero falls back to measuring.
    if (spec.width && std::isfinite(*spec.width) && *spec.width > 0) {
      widths.push_back(std::min(*spec.width, 255.0));
      continue;
    }
    size_t longest = characterCount(cellText(spec.label));
    for (size_t row = 0; row < sampled; ++row) {
      longest = std::max(longest, characterCount(cellText(dataset.rows[row][column])));
    }
    // The 3 is the room around the text. A 15-character longest text gives 18, while a 5-character
    // label with shorter values gives 8, which is raised to 12.
    widths.push_back(std::clamp(static_cast<double>(longest) + 3, 12.0, 60.0));
  }
  return widths;
}

// Blank filters are dropped. For 3 rows and no filters this reads "Export du <date> · 3 ligne(s) ·
// Aucun filtre". The count is of all rows, not only the sampled ones.
std::string exportLine(const ExportDataset& dataset, const ExportMoment& moment) {
  std::vector<std::string> filters;
  for (const std::string& filter : dataset.filters) {
    if (!trimmed(filter).empty()) filters.push_back(filter);
  }
  return "Export du " + frenchLongDateTime(moment) + " · " + std::to_string(dataset.rows.size()) +
         " ligne(s) · " + (filters.empty() ? "Aucun filtre" : joinedWith(filters, " · "));
}

std::string subtitleOf(const ExportDataset& dataset) {
  return trimmed(dataset.subtitle).empty() ? "Liste détaillée" : dataset.subtitle;
}

// The day at midnight, in the library's date-time form, so it can be shown with the date format.
lxw_datetime excelDate(std::chrono::sys_days day) {
  const std::chrono::year_month_day date{day};
  return lxw_datetime{static_cast<int>(date.year()),
                      static_cast<int>(unsigned(date.month())),
                      static_cast<int>(unsigned(date.day())),
                      0,
                      0,
                      0};
}

// Writes the sheet row by row, in order: the workbook is in constant-memory mode, where a row
// is written out, and can no longer change, as soon as a later one is begun. So each row's
// height and merged range are set while that row is the current one.
class SheetWriter {
 public:
  // Keeps a reference to the dataset, so the writer must not outlive it. Its format cache belongs
  // to this one sheet.
  SheetWriter(lxw_workbook* workbook, lxw_worksheet* sheet, const ExportDataset& dataset)
      : sheet_(sheet), dataset_(dataset), formats_(workbook) {}

  void write(const ExportMoment& moment) {
    const std::string titleTexts[] = {cellText(dataset_.title), cellText(subtitleOf(dataset_)),
                                      cellText(dataset_.schoolName + " · " + dataset_.yearName),
                                      cellText(exportLine(dataset_, moment))};
    const CellStyle titleStyles[] = {
        {.font = kTitleFont, .size = 20, .bold = true, .color = kWhite, .fill = kDarkTeal},
        {.size = 12, .bold = true, .color = kTeal},
        {.size = 10, .color = kSlate},
        {.size = 9, .color = kSlate, .fill = kLightTeal},
    };
    // The height is set before the row's cells are written, while the row is still the current
    // one.
    for (lxw_row_t row = 0; row < 4; ++row) {
      checkWorkbookCall(worksheet_set_row(sheet_, row, kTitleRowHeights[row], nullptr));
      writeAcross(row, titleTexts[row], formats_.of(titleStyles[row]));
    }

    checkWorkbookCall(worksheet_set_row(sheet_, kLabelRow, kLabelRowHeight, nullptr));
    for (size_t column = 0; column < dataset_.columns.size(); ++column) {
      const ExportColumn& spec = dataset_.columns[column];
      const CellStyle style{.bold = true,
                            .color = kWhite,
                            .fill = kTeal,
                            .alignRight = rightAligned(spec.type),
                            .bottomBorder = LXW_BORDER_MEDIUM,
                            .bottomBorderColor = kGold};
      checkWorkbookCall(worksheet_write_string(sheet_, kLabelRow, static_cast<lxw_col_t>(column),
                                               cellText(spec.label).c_str(), formats_.of(style)));
    }

    for (size_t index = 0; index < dataset_.rows.size(); ++index) {
      const auto row = static_cast<lxw_row_t>(kFirstDataRow + index);
      checkWorkbookCall(worksheet_set_row(sheet_, row, kDataRowHeight, nullptr));
      // Sheet rows are numbered from 1: row 6, the first data row, is even and white.
      const bool even = (row + 1) % 2 == 0;
      const std::vector<ExportCell>& values = dataset_.rows[index];
      // One cell per value of the row; each value takes the type of the column at the same
      // position.
      for (size_t column = 0; column < values.size(); ++column) {
        writeCell(row, static_cast<lxw_col_t>(column), dataset_.columns[column].type,
                  values[column], even ? kWhite : kAlternateRow);
      }
    }
  }

 private:
  // A title row: one text over the whole width of the table.
  void writeAcross(lxw_row_t row, const std::string& text, lxw_format* format) {
    const auto lastColumn = static_cast<lxw_col_t>(dataset_.columns.size() - 1);
    // A range of one cell cannot be merged, so a one-column table gets a plain cell for each title
    // row.
    if (lastColumn == 0) {
      checkWorkbookCall(worksheet_write_string(sheet_, row, 0, text.c_str(), format));
    } else {
      checkWorkbookCall(
          worksheet_merge_range(sheet_, row, 0, row, lastColumn, text.c_str(), format));
    }
  }

  void writeCell(lxw_row_t row, lxw_col_t column, ColumnType type, const ExportCell& value,
                 lxw_color_t fill) {
    CellStyle style{.fill = fill,
                    .alignRight = rightAligned(type),
                    .bottomBorder = LXW_BORDER_THIN,
                    .bottomBorderColor = kLine};
    if (type == ColumnType::kStatus) {
      style.bold = true;
      style.color = kDarkTeal;
    }
    const double* number = std::get_if<double>(&value);
    // NaN and infinite numbers are not written as numbers: they fall through to the text branch
    // and are written as text.
    if (number != nullptr && std::isfinite(*number)) {
      if (type == ColumnType::kMoney) style.numberFormat = kMoneyFormat;
      if (type == ColumnType::kNumber) style.numberFormat = kNumberFormat;
      checkWorkbookCall(worksheet_write_number(sheet_, row, column, *number, formats_.of(style)));
    } else if (const auto* day = std::get_if<std::chrono::sys_days>(&value)) {
      style.numberFormat = kDateFormat;
      lxw_datetime date = excelDate(*day);
      checkWorkbookCall(worksheet_write_datetime(sheet_, row, column, &date, formats_.of(style)));
    } else {
      style.numberFormat = kTextFormat;
      checkWorkbookCall(
          worksheet_write_string(sheet_, row, column, cellText(value).c_str(), formats_.of(style)));
    }
  }

  lxw_worksheet* sheet_;
  const ExportDataset& dataset_;
  Formats formats_;
};

// The strings sit in locals so that the char pointers handed to the library stay valid through the
// call. The creation time is the clock at the moment of writing.
void setProperties(lxw_workbook* workbook, const ExportDataset& dataset) {
  std::string title = dataset.title;
  std::string subject = trimmed(dataset.subtitle).empty() ? "Liste Vantrel" : dataset.subtitle;
  std::string author = "Tembra School Vantrel";
  std::string company = dataset.schoolName;
  lxw_doc_properties properties{};
  properties.title = title.data();
  properties.subject = subject.data();
  properties.author = author.data();
  properties.company = company.data();
  properties.created = std::time(nullptr);
  checkWorkbookCall(workbook_set_properties(workbook, &properties));
}

// The validation and limit checks throw before any file is opened.
void write(const ExportDataset& dataset, const ExportMoment& moment,
           const std::filesystem::path& path) {
  validateExportDataset(dataset);
  if (dataset.columns.size() > kMaxSheetColumns) {
    failWorkbookWrite("une feuille compte au plus " + std::to_string(kMaxSheetColumns) +
                      " colonnes");
  }
  // Five rows above the data leave 1048571 data rows at most.
  if (dataset.rows.size() > kMaxSheetRows - kFirstDataRow) {
    failWorkbookWrite("une feuille compte au plus " +
                      std::to_string(kMaxSheetRows - kFirstDataRow) + " lignes de données");
  }
  const std::vector<double> widths = columnWidths(dataset);

  // Constant-memory mode is what forces SheetWriter to write the rows strictly in order.
  WorkbookFile workbook(path, /*constantMemory=*/true);
  lxw_worksheet* sheet = requireWorkbookObject(workbook_add_worksheet(workbook.get(), "Liste"));

  for (size_t column = 0; column < widths.size(); ++column) {
    const auto col = static_cast<lxw_col_t>(column);
    checkWorkbookCall(worksheet_set_column(sheet, col, col, widths[column], nullptr));
  }
  SheetWriter(workbook.get(), sheet, dataset).write(moment);

  const auto lastColumn = static_cast<lxw_col_t>(dataset.columns.size() - 1);
  // The filter spans the label row and the data. With 3 rows the last row is 4 + 3 = 7. With no
  // rows the max keeps one empty row below the labels.
  const auto lastRow =
      static_cast<lxw_row_t>(std::max<size_t>(kFirstDataRow, kLabelRow + dataset.rows.size()));
  checkWorkbookCall(worksheet_autofilter(sheet, kLabelRow, 0, lastRow, lastColumn));

  // Left, right, top and bottom page margins, in inches.
  worksheet_set_margins(sheet, 0.35, 0.35, 0.65, 0.65);
  // The header and footer margins are set on the sheet itself: the library's setters for them
  // also write a (here empty) page header and footer.
  sheet->margin_header = 0.2;
  sheet->margin_footer = 0.2;

  setProperties(workbook.get(), dataset);
  workbook.finish();
}

}  // namespace
}  // namespace styled_workbook

// The only function here outside the file's private namespace.
void writeStyledWorkbook(const ExportDataset& dataset, const ExportMoment& moment,
                         const std::filesystem::path& path) {
  styled_workbook::write(dataset, moment, path);
}

}  // namespace vantrel
