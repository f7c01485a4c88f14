// An .xlsx workbook: a zip package (opened from memory with libzip) of XML parts (parsed with
// pugixml). The parts are found the way the package says, through its relationship files,
// rather than by their usual names; elements are matched by their local name, so that a
// writer that prefixes every element ("x:row") reads the same.
//
// The package is hostile until read: every part's unpacked size is counted against the limit
// before reading (the size its header claims) and while reading (the bytes that come out), so
// that a small file that unpacks to gigabytes stops at the limit.

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "output/spreadsheet_formats.h"
#include "support/calendar_date.h"

namespace vantrel {
namespace xlsx_reader {
namespace {

// The columns of a sheet: A to XFD.
constexpr size_t kMaxColumns = 16384;
constexpr size_t kMaxRowNumber = 1048576;
constexpr size_t kReadChunk = 64 * 1024;
constexpr size_t kMaxReserve = 8u << 20;

// A parsed part. pugixml parses the bytes in place, so the document keeps them.
struct XmlPart {
  std::string bytes;
  pugi::xml_document document;

  pugi::xml_node root() const { return document.document_element(); }
};

// Whitespace-only text is kept when it is an element's only content: a rich-text run holding
// just a space separates two words.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

// The tags ("<") of all the parts parsed stop here. A parsed element costs a hundred bytes or
// more, so that a few hundred megabytes of tiny elements (<c/>, <si/>) would cost gigabytes;
// a sheet of 10 000 rows of 30 filled cells has about 1.2 million tags.
constexpr size_t kMaxTags = 8'000'000;

// The zip package, read from the bytes in memory.
class Package {
 public:
  Package(std::string_view bytes, const SpreadsheetLimits& limits) : limits_(limits) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source) zip_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!zip_) {
      if (source) zip_source_free(source);
      failDamagedWorkbook();
    }
  }
  ~Package() { zip_discard(zip_); }
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  // The part parsed into `part`; false when the package has no such part. Raises the
  // damaged-workbook refusal when its XML is not well formed.
  bool readXml(const std::string& name, XmlPart& part) {
    std::optional<std::string> bytes = read(name);
    if (!bytes) return false;
    part.bytes = std::move(*bytes);
    const size_t tags = static_cast<size_t>(std::count(part.bytes.begin(), part.bytes.end(), '<'));
    if (tags > kMaxTags - tags_) failTooManyCells();
    tags_ += tags;
    const pugi::xml_parse_result parsed = part.document.load_buffer_inplace(
        part.bytes.data(), part.bytes.size(), kParseOptions, pugi::encoding_auto);
    if (!parsed || !part.root()) failDamagedWorkbook();
    return true;
  }

 private:
  // The part's bytes, unpacked; none when the package has no such part.
  std::optional<std::string> read(const std::string& name) {
    const zip_int64_t index = zip_name_locate(zip_, name.c_str(), ZIP_FL_NOCASE);
    if (index < 0) return std::nullopt;
    const size_t allowed = limits_.maxUnpackedBytes - unpacked_;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip_, index, 0, &stat) != 0) failDamagedWorkbook();
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > allowed) failUnpackedTooLarge(limits_);

    zip_file_t* file = zip_fopen_index(zip_, index, 0);
    if (!file) {
      const int code = zip_error_code_zip(zip_get_error(zip_));
      if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD) failPasswordProtected();
      failDamagedWorkbook();
    }
    std::string bytes;
    // The claimed size is a hint, not a promise: a damaged header may claim the whole limit.
    if (stat.valid & ZIP_STAT_SIZE) {
      bytes.reserve(static_cast<size_t>(std::min<zip_uint64_t>(stat.size, kMaxReserve)));
    }
    char chunk[kReadChunk];
    for (;;) {
      const zip_int64_t count = zip_fread(file, chunk, sizeof chunk);
      if (count < 0) {
        zip_fclose(file);
        failDamagedWorkbook();
      }
      if (count == 0) break;
      if (static_cast<size_t>(count) > limits_.maxUnpackedBytes - unpacked_) {
        zip_fclose(file);
        failUnpackedTooLarge(limits_);
      }
      unpacked_ += static_cast<size_t>(count);
      bytes.append(chunk, static_cast<size_t>(count));
    }
    // Closing reports a checksum that does not match the bytes read.
    if (zip_fclose(file) != 0) failDamagedWorkbook();
    return bytes;
  }

  const SpreadsheetLimits& limits_;
  zip_t* zip_ = nullptr;
  size_t unpacked_ = 0;
  size_t tags_ = 0;
};

std::string_view localName(const char* name) {
  const std::string_view full = name;
  const size_t colon = full.rfind(':');
  return colon == std::string_view::npos ? full : full.substr(colon + 1);
}

pugi::xml_node childNamed(pugi::xml_node node, std::string_view name) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (localName(child.name()) == name) return child;
  }
  return {};
}

// The attribute by its local name: "r:id" answers "id" whatever the prefix.
pugi::xml_attribute attributeNamed(pugi::xml_node node, std::string_view name) {
  for (pugi::xml_attribute attribute = node.first_attribute(); attribute;
       attribute = attribute.next_attribute()) {
    if (localName(attribute.name()) == name) return attribute;
  }
  return {};
}

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// A relationship's target as a part name: absolute ("/xl/worksheets/sheet1.xml") or relative to
// the folder of the part that points to it ("worksheets/sheet1.xml", "../xl/styles.xml").
std::string resolvedPartName(std::string_view folder, std::string_view target) {
  std::string path = target.starts_with('/') ? std::string(target.substr(1))
                                             : std::string(folder) + std::string(target);
  std::vector<std::string_view> segments;
  std::string_view rest = path;
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
      continue;
    }
    segments.push_back(segment);
  }
  std::string resolved;
  for (const std::string_view segment : segments) {
    if (!resolved.empty()) resolved += '/';
    resolved += segment;
  }
  return resolved;
}

std::string folderOf(std::string_view partName) {
  const size_t slash = partName.rfind('/');
  return slash == std::string_view::npos ? std::string{}
                                         : std::string(partName.substr(0, slash + 1));
}

// "xl/_rels/workbook.xml.rels" for "xl/workbook.xml".
std::string relationshipsPartOf(std::string_view partName) {
  const size_t slash = partName.rfind('/');
  const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  return std::string(partName.substr(0, nameStart)) + "_rels/" +
         std::string(partName.substr(nameStart)) + ".rels";
}

struct Relationship {
  std::string type;
  std::string partName;
};

// The internal relationships of a part, by id; none when it has no relationship part.
std::unordered_map<std::string, Relationship> relationshipsOf(Package& package,
                                                              std::string_view partName) {
  std::unordered_map<std::string, Relationship> relationships;
  XmlPart part;
  if (!package.readXml(relationshipsPartOf(partName), part)) return relationships;
  const std::string folder = folderOf(partName);
  for (pugi::xml_node node = part.root().first_child(); node; node = node.next_sibling()) {
    if (localName(node.name()) != "Relationship") continue;
    if (std::string_view(node.attribute("TargetMode").value()) == "External") continue;
    relationships[node.attribute("Id").value()] = {
        node.attribute("Type").value(), resolvedPartName(folder, node.attribute("Target").value())};
  }
  return relationships;
}

// The part of the first relationship of that type ("…/styles"); empty when there is none.
std::string partOfType(const std::unordered_map<std::string, Relationship>& relationships,
                       std::string_view typeEnd) {
  for (const auto& [id, relationship] : relationships) {
    if (endsWith(relationship.type, typeEnd)) return relationship.partName;
  }
  return {};
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text with the package's escapes undone: a character XML cannot carry is written
// "_xHHHH_" (a carriage return is "_x000D_"), and an underscore that would start one "_x005F_".
std::string decodedText(std::string_view text) {
  if (text.find("_x") == std::string_view::npos) return std::string(text);
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_') {
      uint32_t unit = 0;
      bool hex = true;
      for (size_t k = 2; k < 6 && hex; ++k) {
        const int value = hexValue(text[i + k]);
        hex = value >= 0;
        unit = unit * 16 + static_cast<uint32_t>(std::max(value, 0));
      }
      // A lone half of a surrogate pair is no character: the escape stays as written.
      if (hex && (unit < 0xD800 || unit > 0xDFFF)) {
        if (unit < 0x80) {
          decoded += static_cast<char>(unit);
        } else if (unit < 0x800) {
          decoded += static_cast<char>(0xC0 | (unit >> 6));
          decoded += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
          decoded += static_cast<char>(0xE0 | (unit >> 12));
          decoded += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
          decoded += static_cast<char>(0x80 | (unit & 0x3F));
        }
        i += 6;
        continue;
      }
    }
    decoded += text[i];
  }
  return decoded;
}

// The text of a string item (<si>) or an inline string (<is>): its <t>, or its rich-text runs'
// <t> joined; phonetic guides (<rPh>) are not part of the text.
std::string stringItemText(pugi::xml_node item) {
  std::string text;
  for (pugi::xml_node child = item.first_child(); child; child = child.next_sibling()) {
    const std::string_view name = localName(child.name());
    if (name == "t") {
      text += child.text().get();
    } else if (name == "r") {
      text += childNamed(child, "t").text().get();
    }
  }
  return decodedText(text);
}

std::vector<std::string> sharedStrings(Package& package, const std::string& partName) {
  std::vector<std::string> strings;
  if (partName.empty()) return strings;
  XmlPart part;
  if (!package.readXml(partName, part)) return strings;
  for (pugi::xml_node item = part.root().first_child(); item; item = item.next_sibling()) {
    if (localName(item.name()) == "si") strings.push_back(stringItemText(item));
  }
  return strings;
}

// Whether a number format code shows a calendar date: it has a day, a month or a year outside
// quoted text, bracketed parts ("[h]", "[Red]", "[$-40C]") and escaped or padding characters.
// "m" is a month unless it follows an hour or precedes seconds: "h:mm" and "[mm]:ss" show
// times only, and stay numbers.
bool isDateFormatCode(std::string_view code) {
  char previousUnit = 0;
  for (size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == ';') break;  // the first section, for positive numbers, says it
    if (c == '"') {
      const size_t close = code.find('"', i + 1);
      if (close == std::string_view::npos) return false;
      i = close;
      continue;
    }
    if (c == '[') {
      const size_t close = code.find(']', i + 1);
      if (close == std::string_view::npos) return false;
      i = close;
      continue;
    }
    if (c == '\\' || c == '_' || c == '*') {
      ++i;
      continue;
    }
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == 'a') {
      // "AM/PM" and "A/P" are the half of the day, not a month.
      std::string rest(code.substr(i, 5));
      for (char& r : rest) r = static_cast<char>(std::tolower(static_cast<unsigned char>(r)));
      if (rest.starts_with("am/pm")) i += 4;
      if (rest.starts_with("a/p")) i += 2;
      continue;
    }
    if (lower == 'd' || lower == 'y') return true;
    if (lower == 'h' || lower == 's') previousUnit = lower;
    if (lower == 'm') {
      size_t after = i;
      while (after < code.size() && std::tolower(static_cast<unsigned char>(code[after])) == 'm') {
        ++after;
      }
      while (after < code.size() && !std::isalpha(static_cast<unsigned char>(code[after])) &&
             code[after] != '"' && code[after] != '[') {
        ++after;
      }
      const bool beforeSeconds =
          after < code.size() && std::tolower(static_cast<unsigned char>(code[after])) == 's';
      if (previousUnit != 'h' && !beforeSeconds) return true;
      previousUnit = 'm';
      i = after - 1;
    }
  }
  return false;
}

// The built-in number formats that show a date: 14–17 (d/m/y, d-mmm-yy, d-mmm, mmm-yy) and 22
// (date and time). 18–21 and 45–47 show times of day or durations: their cells stay numbers.
bool isBuiltInDateFormat(unsigned id) {
  return (id >= 14 && id <= 17) || id == 22;
}

// For each cell style (the "s" of a cell), whether it shows a date.
std::vector<bool> dateStyles(Package& package, const std::string& partName) {
  std::vector<bool> dates;
  if (partName.empty()) return dates;
  XmlPart part;
  if (!package.readXml(partName, part)) return dates;
  std::unordered_map<unsigned, bool> customDateFormats;
  for (pugi::xml_node format : childNamed(part.root(), "numFmts").children()) {
    if (localName(format.name()) != "numFmt") continue;
    customDateFormats[format.attribute("numFmtId").as_uint()] =
        isDateFormatCode(format.attribute("formatCode").value());
  }
  for (pugi::xml_node style : childNamed(part.root(), "cellXfs").children()) {
    if (localName(style.name()) != "xf") continue;
    const unsigned id = style.attribute("numFmtId").as_uint();
    const auto custom = customDateFormats.find(id);
    dates.push_back(custom != customDateFormats.end() ? custom->second : isBuiltInDateFormat(id));
  }
  return dates;
}

std::optional<double> numberOf(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  if (text.starts_with('+')) text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return value;
}

// The row and column, from 0, of a reference such as "C7"; none when it is not one.
struct CellPosition {
  size_t row;
  size_t column;
};
std::optional<CellPosition> positionOf(std::string_view reference) {
  size_t i = 0, column = 0, row = 0;
  while (i < reference.size() && std::isalpha(static_cast<unsigned char>(reference[i]))) {
    column = column * 26 +
             static_cast<size_t>(std::toupper(static_cast<unsigned char>(reference[i])) - 'A' + 1);
    if (column > kMaxColumns) return std::nullopt;
    ++i;
  }
  const size_t digitsStart = i;
  while (i < reference.size() && reference[i] >= '0' && reference[i] <= '9') {
    row = row * 10 + static_cast<size_t>(reference[i] - '0');
    if (row > kMaxRowNumber) return std::nullopt;
    ++i;
  }
  if (column == 0 || i == digitsStart || i != reference.size() || row == 0) return std::nullopt;
  return CellPosition{row - 1, column - 1};
}

struct WorkbookContext {
  std::vector<std::string> sharedStrings;
  std::vector<bool> dateStyles;
  bool date1904 = false;
};

// An empty text is an empty cell: a cleared cell may keep an empty shared string.
SpreadsheetCell textCell(std::string text) {
  if (text.empty()) return {};
  return {.kind = SpreadsheetCell::Kind::kText, .text = std::move(text)};
}

// One <c> element as a cell: its type ("t") says how to read its value (<v>, or <is> for an
// inline string); a formula's cell holds its cached value.
SpreadsheetCell cellOf(pugi::xml_node cell, const WorkbookContext& workbook) {
  const std::string_view type = cell.attribute("t").value();
  if (type == "inlineStr") return textCell(stringItemText(childNamed(cell, "is")));
  const pugi::xml_node valueNode = childNamed(cell, "v");
  if (!valueNode) return {};
  const std::string_view value = valueNode.text().get();
  if (value.empty()) return {};
  if (type == "s") {
    const std::optional<double> index = numberOf(value);
    if (!index || *index < 0 || *index >= static_cast<double>(workbook.sharedStrings.size()) ||
        *index != static_cast<double>(static_cast<size_t>(*index))) {
      failDamagedWorkbook();
    }
    return textCell(workbook.sharedStrings[static_cast<size_t>(*index)]);
  }
  if (type == "str") return textCell(decodedText(value));
  if (type == "e") return {};  // "#DIV/0!", "#N/A": no value to import
  if (type == "b") {
    const bool truth = value == "1" || value == "true";
    return {.kind = SpreadsheetCell::Kind::kBoolean, .number = truth ? 1.0 : 0.0};
  }
  if (type == "d") {
    // An ISO 8601 date, possibly with a time: "2023-03-15T00:00:00".
    const std::string_view day = value.substr(0, std::min<size_t>(value.size(), 10));
    if (isIsoDate(day)) return {.kind = SpreadsheetCell::Kind::kDate, .text = std::string(day)};
    return textCell(std::string(value));
  }
  const std::optional<double> number = numberOf(value);
  if (!number) failDamagedWorkbook();
  const pugi::xml_attribute style = cell.attribute("s");
  const size_t styleIndex = style.as_uint();
  if (style && styleIndex < workbook.dateStyles.size() && workbook.dateStyles[styleIndex]) {
    std::string date = serialDateText(*number, workbook.date1904);
    if (!date.empty()) return {.kind = SpreadsheetCell::Kind::kDate, .text = std::move(date)};
  }
  return {.kind = SpreadsheetCell::Kind::kNumber, .number = *number};
}

// The cells of one worksheet part. Rows and cells without a reference follow the one before;
// a reference past the sheet's bounds is damage.
void fillSheet(const XmlPart& part, const WorkbookContext& workbook, SheetFiller& sheet) {
  const pugi::xml_node data = childNamed(part.root(), "sheetData");
  size_t nextRow = 0;
  for (pugi::xml_node row = data.first_child(); row; row = row.next_sibling()) {
    if (localName(row.name()) != "row") continue;
    size_t rowIndex = nextRow;
    if (const pugi::xml_attribute number = row.attribute("r")) {
      const unsigned long long value = number.as_ullong();
      if (value == 0 || value > kMaxRowNumber) failDamagedWorkbook();
      rowIndex = static_cast<size_t>(value - 1);
    }
    nextRow = rowIndex + 1;
    size_t nextColumn = 0;
    for (pugi::xml_node cell = row.first_child(); cell; cell = cell.next_sibling()) {
      if (localName(cell.name()) != "c") continue;
      size_t column = nextColumn;
      if (const pugi::xml_attribute reference = cell.attribute("r")) {
        const std::optional<CellPosition> position = positionOf(reference.value());
        if (!position) failDamagedWorkbook();
        column = position->column;
        rowIndex = position->row;
      }
      if (column >= kMaxColumns) failDamagedWorkbook();
      nextColumn = column + 1;
      sheet.put(rowIndex, column, cellOf(cell, workbook));
    }
  }
}

}  // namespace
}  // namespace xlsx_reader

std::vector<SpreadsheetSheet> readXlsxWorkbook(std::string_view bytes,
                                               const SpreadsheetLimits& limits) {
  using namespace xlsx_reader;
  Package package(bytes, limits);

  // The workbook part: where the package's own relationships say, else where it usually is.
  std::string workbookName = partOfType(relationshipsOf(package, ""), "/officeDocument");
  if (workbookName.empty()) workbookName = "xl/workbook.xml";
  XmlPart workbookPart;
  // A zip without a workbook: a text document, a presentation, an archive of photos.
  if (!package.readXml(workbookName, workbookPart)) failNotAWorkbook();
  if (localName(workbookPart.root().name()) != "workbook") failNotAWorkbook();

  const auto relationships = relationshipsOf(package, workbookName);
  WorkbookContext workbook;
  workbook.sharedStrings = sharedStrings(package, partOfType(relationships, "/sharedStrings"));
  workbook.dateStyles = dateStyles(package, partOfType(relationships, "/styles"));
  const pugi::xml_node properties = childNamed(workbookPart.root(), "workbookPr");
  workbook.date1904 = attributeNamed(properties, "date1904").as_bool();

  std::vector<SpreadsheetSheet> sheets;
  size_t cells = 0;
  for (pugi::xml_node entry : childNamed(workbookPart.root(), "sheets").children()) {
    if (localName(entry.name()) != "sheet") continue;
    // Chart sheets and dialog sheets have no cells to read.
    const auto relationship = relationships.find(attributeNamed(entry, "id").value());
    if (relationship == relationships.end()) failDamagedWorkbook();
    if (!endsWith(relationship->second.type, "/worksheet")) continue;

    XmlPart sheetPart;
    if (!package.readXml(relationship->second.partName, sheetPart)) failDamagedWorkbook();
    SheetFiller sheet(entry.attribute("name").value(), limits, cells);
    fillSheet(sheetPart, workbook, sheet);
    sheets.push_back(sheet.finish());
  }
  return sheets;
}

}  // namespace vantrel
