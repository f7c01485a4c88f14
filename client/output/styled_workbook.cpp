#include "output/styled_workbook.h"

#include <fcntl.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <compare>
#include <ctime>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "output/cell_text.h"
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

constexpr std::string_view kMoneyFormat = "#,##0 \"F\"";
constexpr std::string_view kNumberFormat = "#,##0";
constexpr std::string_view kDateFormat = "dd/mm/yyyy";
constexpr std::string_view kTextFormat = "@";

// Rows (0-based) of the sheet: four title rows, the labels, then the data.
constexpr lxw_row_t kLabelRow = 4;
constexpr lxw_row_t kFirstDataRow = 5;
constexpr double kTitleRowHeights[] = {31, 20, 18, 28};
constexpr double kLabelRowHeight = 28;
constexpr double kDataRowHeight = 22;

// Column widths look at this many rows at most, so that a long list costs no more to measure.
constexpr size_t kWidthSampleRows = 500;

// What a sheet and a cell can hold.
constexpr size_t kMaxSheetRows = 1048576;
constexpr size_t kMaxSheetColumns = 16384;
constexpr size_t kMaxCellCharacters = 32767;

[[noreturn]] void fail(const std::string& reason) {
  throw OutputError("Le classeur n’a pas pu être écrit\u00a0: " + reason + ".");
}

std::string systemReason(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return "le dossier de destination n’existe pas";
    case EACCES:
    case EPERM:
      return "l’accès au dossier de destination est refusé";
    case EROFS:
      return "le dossier de destination est en lecture seule";
    case ENOSPC:
    case EDQUOT:
      return "l’espace disque est insuffisant";
    case EISDIR:
      return "un dossier porte déjà ce nom";
    case ENAMETOOLONG:
      return "le nom du fichier est trop long";
    default:
      return "erreur du système (" + std::system_category().message(error) + ")";
  }
}

std::string libraryReason(lxw_error error) {
  switch (error) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
      return "la mémoire est insuffisante";
    case LXW_ERROR_CREATING_XLSX_FILE:
      return "le fichier ne peut pas être créé";
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
      return "un fichier temporaire n’a pas pu être utilisé";
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_PARAMETER_ERROR:
    case LXW_ERROR_ZIP_BAD_ZIP_FILE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
      return "la compression du fichier a échoué";
    default:
      return std::string("erreur d’écriture (") + lxw_strerror(error) + ")";
  }
}

void check(lxw_error error) {
  if (error != LXW_NO_ERROR) fail(libraryReason(error));
}

// The text cut to what a cell holds, at a character boundary.
std::string cellSized(std::string text) {
  if (text.size() <= kMaxCellCharacters) return text;  // fewer bytes than the limit in characters
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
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

  auto operator<=>(const CellStyle&) const = default;
};

class Formats {
 public:
  explicit Formats(lxw_workbook* workbook) : workbook_(workbook) {}

  lxw_format* of(const CellStyle& style) {
    auto found = made_.find(style);
    if (found != made_.end()) return found->second;
    lxw_format* format = workbook_add_format(workbook_);
    if (format == nullptr) fail(libraryReason(LXW_ERROR_MEMORY_MALLOC_FAILED));
    format_set_font_name(format, std::string(style.font).c_str());
    format_set_font_size(format, style.size);
    format_set_font_color(format, style.color);
    if (style.bold) format_set_bold(format);
    if (style.fill) {
      format_set_pattern(format, LXW_PATTERN_SOLID);
      format_set_bg_color(format, *style.fill);
    }
    format_set_align(format, style.alignRight ? LXW_ALIGN_RIGHT : LXW_ALIGN_LEFT);
    format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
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
    if (spec.width && std::isfinite(*spec.width) && *spec.width > 0) {
      widths.push_back(std::min(*spec.width, 255.0));
      continue;
    }
    size_t longest = characterCount(cellText(spec.label));
    for (size_t row = 0; row < sampled; ++row) {
      longest = std::max(longest, characterCount(cellText(dataset.rows[row][column])));
    }
    widths.push_back(std::clamp(static_cast<double>(longest) + 3, 12.0, 60.0));
  }
  return widths;
}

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
    for (lxw_row_t row = 0; row < 4; ++row) {
      check(worksheet_set_row(sheet_, row, kTitleRowHeights[row], nullptr));
      writeAcross(row, titleTexts[row], formats_.of(titleStyles[row]));
    }

    check(worksheet_set_row(sheet_, kLabelRow, kLabelRowHeight, nullptr));
    for (size_t column = 0; column < dataset_.columns.size(); ++column) {
      const ExportColumn& spec = dataset_.columns[column];
      const CellStyle style{.bold = true,
                            .color = kWhite,
                            .fill = kTeal,
                            .alignRight = rightAligned(spec.type),
                            .bottomBorder = LXW_BORDER_MEDIUM,
                            .bottomBorderColor = kGold};
      check(worksheet_write_string(sheet_, kLabelRow, static_cast<lxw_col_t>(column),
                                   cellText(spec.label).c_str(), formats_.of(style)));
    }

    for (size_t index = 0; index < dataset_.rows.size(); ++index) {
      const auto row = static_cast<lxw_row_t>(kFirstDataRow + index);
      check(worksheet_set_row(sheet_, row, kDataRowHeight, nullptr));
      // Sheet rows are numbered from 1: row 6, the first data row, is even and white.
      const bool even = (row + 1) % 2 == 0;
      const std::vector<ExportCell>& values = dataset_.rows[index];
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
    if (lastColumn == 0) {
      check(worksheet_write_string(sheet_, row, 0, text.c_str(), format));
    } else {
      check(worksheet_merge_range(sheet_, row, 0, row, lastColumn, text.c_str(), format));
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
    if (number != nullptr && std::isfinite(*number)) {
      if (type == ColumnType::kMoney) style.numberFormat = kMoneyFormat;
      if (type == ColumnType::kNumber) style.numberFormat = kNumberFormat;
      check(worksheet_write_number(sheet_, row, column, *number, formats_.of(style)));
    } else if (const auto* day = std::get_if<std::chrono::sys_days>(&value)) {
      style.numberFormat = kDateFormat;
      lxw_datetime date = excelDate(*day);
      check(worksheet_write_datetime(sheet_, row, column, &date, formats_.of(style)));
    } else {
      style.numberFormat = kTextFormat;
      check(
          worksheet_write_string(sheet_, row, column, cellText(value).c_str(), formats_.of(style)));
    }
  }

  lxw_worksheet* sheet_;
  const ExportDataset& dataset_;
  Formats formats_;
};

// A new, empty file beside `path`, under a name of its own: the workbook is written there and
// takes the final name only once complete, so a failure never leaves half a file behind.
std::filesystem::path createTemporaryBeside(const std::filesystem::path& path) {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  const std::filesystem::path directory =
      path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::filesystem::path candidate =
        directory / ("." + path.filename().string() + "." + std::to_string(getpid()) + "-" +
                     std::to_string(counter++) + "-" + std::to_string(random()) + ".tmp");
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    if (errno != EEXIST) fail(systemReason(errno));
  }
  fail(systemReason(EEXIST));
}

// Removes the temporary file unless it was given its final name.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (!path_.empty()) {
      std::error_code ignored;
      std::filesystem::remove(path_, ignored);
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::filesystem::path& path() const { return path_; }

  void renameTo(const std::filesystem::path& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) fail(systemReason(errno));
    path_.clear();
  }

 private:
  std::filesystem::path path_;
};

// Owns the workbook until it is closed; one left open by a failure is closed (written to the
// temporary file, which is then removed) so that the library frees it.
class Workbook {
 public:
  explicit Workbook(const std::filesystem::path& path) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    workbook_ = workbook_new_opt(path.c_str(), &options);
    if (workbook_ == nullptr) fail(libraryReason(LXW_ERROR_CREATING_TMPFILE));
  }
  ~Workbook() {
    if (workbook_ != nullptr) workbook_close(workbook_);
  }
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  lxw_workbook* get() const { return workbook_; }

  void close() {
    errno = 0;
    const lxw_error error = workbook_close(workbook_);
    const int systemError = errno;
    workbook_ = nullptr;
    if (error == LXW_ERROR_CREATING_XLSX_FILE && systemError != 0) fail(systemReason(systemError));
    check(error);
  }

 private:
  lxw_workbook* workbook_ = nullptr;
};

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
  check(workbook_set_properties(workbook, &properties));
}

void write(const ExportDataset& dataset, const ExportMoment& moment,
           const std::filesystem::path& path) {
  validateExportDataset(dataset);
  if (dataset.columns.size() > kMaxSheetColumns) {
    fail("une feuille compte au plus " + std::to_string(kMaxSheetColumns) + " colonnes");
  }
  if (dataset.rows.size() > kMaxSheetRows - kFirstDataRow) {
    fail("une feuille compte au plus " + std::to_string(kMaxSheetRows - kFirstDataRow) +
         " lignes de données");
  }
  const std::vector<double> widths = columnWidths(dataset);

  TemporaryFile temporary(createTemporaryBeside(path));
  {
    Workbook workbook(temporary.path());
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), "Liste");
    if (sheet == nullptr) fail(libraryReason(LXW_ERROR_MEMORY_MALLOC_FAILED));

    for (size_t column = 0; column < widths.size(); ++column) {
      const auto col = static_cast<lxw_col_t>(column);
      check(worksheet_set_column(sheet, col, col, widths[column], nullptr));
    }
    SheetWriter(workbook.get(), sheet, dataset).write(moment);

    const auto lastColumn = static_cast<lxw_col_t>(dataset.columns.size() - 1);
    const auto lastRow =
        static_cast<lxw_row_t>(std::max<size_t>(kFirstDataRow, kLabelRow + dataset.rows.size()));
    check(worksheet_autofilter(sheet, kLabelRow, 0, lastRow, lastColumn));

    worksheet_set_margins(sheet, 0.35, 0.35, 0.65, 0.65);
    // The header and footer margins are set on the sheet itself: the library's setters for them
    // also write a (here empty) page header and footer.
    sheet->margin_header = 0.2;
    sheet->margin_footer = 0.2;

    setProperties(workbook.get(), dataset);
    workbook.close();
  }
  temporary.renameTo(path);
}

}  // namespace
}  // namespace styled_workbook

void writeStyledWorkbook(const ExportDataset& dataset, const ExportMoment& moment,
                         const std::filesystem::path& path) {
  styled_workbook::write(dataset, moment, path);
}

}  // namespace vantrel
