#include "output/spreadsheet.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "output/spreadsheet_formats.h"
#include "support/calendar_date.h"

namespace vantrel {
namespace spreadsheet {
namespace {

constexpr std::string_view kZipSignature{"PK\x03\x04", 4};
constexpr std::string_view kOle2Signature{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8};

// "20" for 20 MiB, "1,5" for 1.5 MiB: the size a limit allows, in the megabytes the messages
// speak of.
std::string megabytesText(size_t bytes) {
  const double megabytes = static_cast<double>(bytes) / (1u << 20);
  if (megabytes == std::floor(megabytes)) return std::to_string(static_cast<size_t>(megabytes));
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", megabytes);
  std::string written = text;
  for (char& c : written) {
    if (c == '.') c = ',';
  }
  return written;
}

// "10 000": thousands set apart by a narrow no-break space, as French numbers are printed.
std::string groupedNumber(size_t number) {
  const std::string digits = std::to_string(number);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += "\u202f";
    grouped += digits[i];
  }
  return grouped;
}

// Whether an OLE2 compound file holds the streams of an encrypted Office Open XML package: the
// form a password-protected .xlsx takes. Directory entries are 128-byte records on 128-byte
// boundaries (every sector is a multiple of 512 bytes from the start of the file); each starts
// with its UTF-16 name, whose length in bytes (terminator included) sits at offset 64 and the
// entry's kind (2, a stream) at offset 66.
bool isEncryptedPackage(std::string_view bytes) {
  constexpr std::u16string_view kStreamName = u"EncryptedPackage";
  constexpr size_t kEntrySize = 128;
  for (size_t at = 512; at + kEntrySize <= bytes.size(); at += kEntrySize) {
    const auto byteAt = [&](size_t offset) { return static_cast<uint8_t>(bytes[at + offset]); };
    const size_t nameBytes = byteAt(64) | (byteAt(65) << 8);
    if (nameBytes != (kStreamName.size() + 1) * 2 || byteAt(66) != 2) continue;
    bool same = true;
    for (size_t i = 0; i < kStreamName.size() && same; ++i) {
      same = byteAt(2 * i) == (kStreamName[i] & 0xFF) && byteAt(2 * i + 1) == 0;
    }
    if (same) return true;
  }
  return false;
}

}  // namespace
}  // namespace spreadsheet

void failNotAWorkbook() {
  throw OutputError(
      "Ce fichier n’est pas un classeur lisible\u00a0: choisissez un fichier .xlsx, .xls ou "
      ".csv.");
}

void failDamagedWorkbook() {
  throw OutputError(
      "Le classeur est endommagé ou incomplet\u00a0: enregistrez-le de nouveau puis réessayez.");
}

void failPasswordProtected() {
  throw OutputError(
      "Le classeur est protégé par un mot de passe\u00a0: retirez la protection puis "
      "réessayez.");
}

void failUnpackedTooLarge(const SpreadsheetLimits& limits) {
  throw OutputError("Le classeur dépasse " + spreadsheet::megabytesText(limits.maxUnpackedBytes) +
                    " Mo une fois décompressé\u00a0: il ne peut pas être lu.");
}

void failTooManyCells() {
  throw OutputError(
      "Le classeur contient trop de cellules\u00a0: gardez seulement les feuilles et les "
      "colonnes utiles puis réessayez.");
}

std::string serialDateText(double serial, bool date1904) {
  using std::chrono::days;
  using std::chrono::sys_days;
  // 9999-12-31 is day 2 958 465 of the 1900 system.
  if (!std::isfinite(serial) || serial < 0 || serial >= 2958466) return {};
  const sys_days epoch = date1904 ? sys_days{std::chrono::year{1904} / 1 / 1}
                                  : sys_days{std::chrono::year{1899} / 12 / 30};
  const sys_days day = epoch + days{static_cast<int64_t>(std::floor(serial))};
  if (std::chrono::year_month_day{day}.year() > std::chrono::year{9999}) return {};
  return formatIsoDate(day);
}

bool looksLikeText(std::string_view bytes) {
  // An old editor may end the file with the end-of-file mark 0x1A.
  if (!bytes.empty() && bytes.back() == '\x1A') bytes.remove_suffix(1);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f') return false;
    if (byte == 0x7F) return false;
  }
  return true;
}

SheetFiller::SheetFiller(std::string name, const SpreadsheetLimits& limits, size_t& cellsSoFar)
    : limits_(limits), cellsSoFar_(cellsSoFar) {
  sheet_.name = std::move(name);
}

void SheetFiller::put(size_t row, size_t column, SpreadsheetCell cell) {
  if (cell.kind == SpreadsheetCell::Kind::kEmpty) return;
  if (row >= limits_.maxRows) {
    throw OutputError("La feuille «\u00a0" + sheet_.name + "\u00a0» dépasse " +
                      spreadsheet::groupedNumber(limits_.maxRows) +
                      " lignes\u00a0: importez-la en plusieurs fichiers.");
  }
  // Every row counts as one cell at least: a sheet of empty rows costs memory too.
  size_t added = 0;
  if (row >= sheet_.rows.size()) added += row + 1 - sheet_.rows.size();
  const size_t length = row < sheet_.rows.size() ? sheet_.rows[row].size() : 0;
  if (column >= length) added += column + 1 - std::max<size_t>(length, 1);
  if (added > kMaxWorkbookCells - cellsSoFar_) {
    failTooManyCells();
  }
  cellsSoFar_ += added;
  if (row >= sheet_.rows.size()) sheet_.rows.resize(row + 1);
  std::vector<SpreadsheetCell>& cells = sheet_.rows[row];
  if (column >= cells.size()) cells.resize(column + 1);
  cells[column] = std::move(cell);
}

std::string spreadsheetTooLargeMessage(const SpreadsheetLimits& limits) {
  return "Le fichier dépasse " + spreadsheet::megabytesText(limits.maxFileBytes) +
         " Mo\u00a0: enregistrez-le sans images ni mise en forme superflue.";
}

std::vector<SpreadsheetSheet> readSpreadsheet(std::string_view bytes,
                                              const SpreadsheetLimits& limits) {
  if (bytes.size() > limits.maxFileBytes) throw OutputError(spreadsheetTooLargeMessage(limits));
  std::vector<SpreadsheetSheet> sheets;
  if (bytes.starts_with(spreadsheet::kZipSignature)) {
    sheets = readXlsxWorkbook(bytes, limits);
  } else if (bytes.starts_with(spreadsheet::kOle2Signature)) {
    if (spreadsheet::isEncryptedPackage(bytes)) failPasswordProtected();
    sheets = readXlsWorkbook(bytes, limits);
  } else if (looksLikeText(bytes)) {
    sheets.push_back(readCsvSheet(bytes, limits));
  } else {
    failNotAWorkbook();
  }
  if (sheets.empty()) throw OutputError("Le classeur ne contient aucune feuille.");
  return sheets;
}

}  // namespace vantrel
