// An older binary .xls workbook, read with libfreexl. The library opens files only, so the
// bytes go to a temporary file of this process's own (created 0600 in the system's temporary
// folder), removed as soon as the workbook is read.

#include <freexl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "output/spreadsheet_formats.h"

namespace vantrel {
namespace xls_reader {
namespace {

// freexl keeps a cell for every position of each sheet's range, blank or not; a range this
// large is refused before it is opened. It is wider than the cells kept in the end, since
// formatted blanks widen the range.
constexpr size_t kMaxRangeCells = 4 * kMaxWorkbookCells;

[[noreturn]] void failTemporaryFile() {
  throw OutputError(
      "Le classeur n’a pas pu être lu\u00a0: le dossier temporaire du poste n’accepte pas "
      "d’écriture.");
}

// The bytes in a new temporary file, removed with the object.
class TemporaryCopy {
 public:
  explicit TemporaryCopy(std::string_view bytes) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) failTemporaryFile();
    path_ = (folder / "vantrel-classeur-XXXXXX").string();
    const int descriptor = mkstemp(path_.data());  // mode 0600
    if (descriptor < 0) failTemporaryFile();
    size_t written = 0;
    while (written < bytes.size()) {
      const ssize_t count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) {
        ::close(descriptor);
        ::unlink(path_.c_str());
        failTemporaryFile();
      }
      written += static_cast<size_t>(count);
    }
    if (::close(descriptor) != 0) {
      ::unlink(path_.c_str());
      failTemporaryFile();
    }
  }
  ~TemporaryCopy() { ::unlink(path_.c_str()); }
  TemporaryCopy(const TemporaryCopy&) = delete;
  TemporaryCopy& operator=(const TemporaryCopy&) = delete;

  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

// An open workbook, closed with the object (freexl asks for a close even after a failed open).
class FreexlHandle {
 public:
  FreexlHandle() = default;
  ~FreexlHandle() {
    if (handle_) freexl_close(handle_);
  }
  FreexlHandle(const FreexlHandle&) = delete;
  FreexlHandle& operator=(const FreexlHandle&) = delete;

  const void** out() { return &handle_; }
  const void* get() const { return handle_; }

 private:
  const void* handle_ = nullptr;
};

// A failed open: a compound file that holds no workbook (a text document saved in the old
// binary format) is no workbook; anything else is damage.
[[noreturn]] void failOpen(int code) {
  if (code == FREEXL_BIFF_WORKBOOK_NOT_FOUND) failNotAWorkbook();
  failDamagedWorkbook();
}

unsigned infoOf(const void* handle, unsigned short what) {
  unsigned value = 0;
  if (freexl_get_info(handle, what, &value) != FREEXL_OK) failDamagedWorkbook();
  return value;
}

SpreadsheetCell cellOf(const FreeXL_CellValue& value) {
  using Kind = SpreadsheetCell::Kind;
  switch (value.type) {
    case FREEXL_CELL_INT:
      return {.kind = Kind::kNumber, .number = static_cast<double>(value.value.int_value)};
    case FREEXL_CELL_DOUBLE:
      return {.kind = Kind::kNumber, .number = value.value.double_value};
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_TIME:
      if (!value.value.text_value || !*value.value.text_value) return {};
      return {.kind = Kind::kText, .text = value.value.text_value};
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME: {
      // "yyyy-mm-dd", followed by " hh:mm:ss" for a date and time.
      const std::string_view text = value.value.text_value ? value.value.text_value : "";
      if (text.size() < 10) return {};
      return {.kind = Kind::kDate, .text = std::string(text.substr(0, 10))};
    }
    default:
      return {};
  }
}

}  // namespace
}  // namespace xls_reader

std::vector<SpreadsheetSheet> readXlsWorkbook(std::string_view bytes,
                                              const SpreadsheetLimits& limits) {
  using namespace xls_reader;
  const TemporaryCopy copy(bytes);

  // A first look without the cells: whether a password hides them, and how large the sheets
  // say they are, before freexl sets aside room for every cell of their range.
  {
    FreexlHandle info;
    const int opened = freexl_open_info(copy.path(), info.out());
    if (opened != FREEXL_OK) failOpen(opened);
    if (infoOf(info.get(), FREEXL_BIFF_PASSWORD) == FREEXL_BIFF_OBFUSCATED) {
      failPasswordProtected();
    }
    size_t rangeCells = 0;
    const unsigned sheetCount = infoOf(info.get(), FREEXL_BIFF_SHEET_COUNT);
    for (unsigned index = 0; index < sheetCount; ++index) {
      unsigned rows = 0;
      unsigned short columns = 0;
      if (freexl_select_active_worksheet(info.get(), static_cast<unsigned short>(index)) !=
              FREEXL_OK ||
          freexl_worksheet_dimensions(info.get(), &rows, &columns) != FREEXL_OK) {
        failDamagedWorkbook();
      }
      rangeCells += size_t{rows} * columns;
      if (rangeCells > kMaxRangeCells) failTooManyCells();
    }
  }

  FreexlHandle workbook;
  const int opened = freexl_open(copy.path(), workbook.out());
  if (opened != FREEXL_OK) failOpen(opened);
  if (infoOf(workbook.get(), FREEXL_BIFF_PASSWORD) == FREEXL_BIFF_OBFUSCATED) {
    failPasswordProtected();
  }

  std::vector<SpreadsheetSheet> sheets;
  size_t cells = 0;
  const unsigned sheetCount = infoOf(workbook.get(), FREEXL_BIFF_SHEET_COUNT);
  for (unsigned index = 0; index < sheetCount; ++index) {
    const auto sheetIndex = static_cast<unsigned short>(index);
    const char* name = nullptr;
    if (freexl_get_worksheet_name(workbook.get(), sheetIndex, &name) != FREEXL_OK ||
        freexl_select_active_worksheet(workbook.get(), sheetIndex) != FREEXL_OK) {
      failDamagedWorkbook();
    }
    unsigned rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(workbook.get(), &rows, &columns) != FREEXL_OK) {
      failDamagedWorkbook();
    }
    SheetFiller sheet(name ? name : "", limits, cells);
    for (unsigned row = 0; row < rows; ++row) {
      for (unsigned short column = 0; column < columns; ++column) {
        FreeXL_CellValue value;
        if (freexl_get_cell_value(workbook.get(), row, column, &value) != FREEXL_OK) {
          failDamagedWorkbook();
        }
        sheet.put(row, column, cellOf(value));
      }
    }
    sheets.push_back(sheet.finish());
  }
  return sheets;
}

}  // namespace vantrel
