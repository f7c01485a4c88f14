// A CSV file as one sheet of text cells. Files come from spreadsheets and text editors on
// French systems: UTF-8 with or without a byte-order mark, or Windows-1252 when the bytes are
// not valid UTF-8; ";" (French spreadsheets), "," or a tab between fields; lines ended by
// CRLF, LF or CR; fields in double quotes may hold separators, doubled quotes and line breaks.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "output/spreadsheet_formats.h"

namespace vantrel {
namespace csv_reader {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Whether the bytes are well-formed UTF-8: no stray continuation byte, no overlong form, no
// surrogate, nothing past U+10FFFF.
bool isValidUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<uint8_t>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    uint32_t minimum = 0;
    uint32_t codePoint = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, minimum = 0x80, codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, minimum = 0x800, codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, minimum = 0x10000, codePoint = lead & 0x07;
    } else {
      return false;
    }
    if (i + length > bytes.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<uint8_t>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

void appendUtf8(std::string& text, uint32_t codePoint) {
  if (codePoint < 0x80) {
    text += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    text += static_cast<char>(0xC0 | (codePoint >> 6));
    text += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    text += static_cast<char>(0xE0 | (codePoint >> 12));
    text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

// Windows-1252 bytes 0x80–0x9F, where it differs from Latin-1 ("€", "’", "œ", "Ÿ"…). The five
// bytes the code page leaves undefined keep their Latin-1 control character.
constexpr std::array<uint16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string utf8FromWindows1252(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 8);
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte >= 0x80 && byte <= 0x9F) {
      appendUtf8(text, kWindows1252High[byte - 0x80]);
    } else {
      appendUtf8(text, byte);
    }
  }
  return text;
}

// The separator the first line holds most of outside quotes: ";", "," or a tab; "," when it
// holds none (a single column).
char separatorOf(std::string_view text) {
  size_t semicolons = 0, commas = 0, tabs = 0;
  bool quoted = false;
  for (const char c : text) {
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted) {
      if (c == '\n' || c == '\r') break;
      if (c == ';') ++semicolons;
      if (c == ',') ++commas;
      if (c == '\t') ++tabs;
    }
  }
  if (tabs > semicolons && tabs > commas) return '\t';
  return semicolons > commas ? ';' : ',';
}

SpreadsheetCell textCell(std::string text) {
  if (text.empty()) return {};
  return {.kind = SpreadsheetCell::Kind::kText, .text = std::move(text)};
}

}  // namespace
}  // namespace csv_reader

SpreadsheetSheet readCsvSheet(std::string_view bytes, const SpreadsheetLimits& limits) {
  using namespace csv_reader;
  if (bytes.starts_with(kUtf8ByteOrderMark)) bytes.remove_prefix(kUtf8ByteOrderMark.size());
  if (!bytes.empty() && bytes.back() == '\x1A') bytes.remove_suffix(1);
  std::string converted;
  if (!isValidUtf8(bytes)) {
    converted = utf8FromWindows1252(bytes);
    bytes = converted;
  }
  const char separator = separatorOf(bytes);

  size_t cells = 0;
  SheetFiller sheet("Feuille 1", limits, cells);
  size_t row = 0, column = 0;
  std::string field;
  size_t i = 0;
  const size_t end = bytes.size();
  while (i < end) {
    // One field, then what ends it: a separator, a line break or the end of the file.
    field.clear();
    if (bytes[i] == '"') {
      ++i;
      while (i < end) {
        if (bytes[i] == '"') {
          if (i + 1 < end && bytes[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += bytes[i++];
      }
    }
    // Unquoted text, or what follows a closing quote before the separator, is kept as typed.
    while (i < end && bytes[i] != separator && bytes[i] != '\n' && bytes[i] != '\r') {
      field += bytes[i++];
    }
    sheet.put(row, column, textCell(field));
    if (i >= end) break;
    if (bytes[i] == separator) {
      ++column;
      ++i;
      // A separator ending the file still ends its field: nothing more to add.
      continue;
    }
    // A line break: CRLF counts as one.
    if (bytes[i] == '\r' && i + 1 < end && bytes[i + 1] == '\n') ++i;
    ++i;
    ++row;
    column = 0;
  }
  return sheet.finish();
}

}  // namespace vantrel
