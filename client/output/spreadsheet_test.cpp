// The spreadsheet reader on real files: workbooks written by libxlsxwriter and by LibreOffice
// (.xlsx and .xls), a package zipped by hand with what those writers never write (inline
// strings, the 1904 date system, prefixed elements, absolute part names), CSV files of every
// encoding and separator, the refusals, and mutated packages that must be refused, never crash.

#include "output/spreadsheet.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "testing/temporary_folder.h"

namespace vantrel {
namespace spreadsheet_test {

namespace fs = std::filesystem;

std::string fileBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The sheets as one text: "[name]", then one line per row, "<number>: " and its cells —
// "text" in quotes, numbers as printed by %g, d:<date>, TRUE/FALSE, _ for an empty cell.
std::string dump(const std::vector<SpreadsheetSheet>& sheets) {
  std::ostringstream out;
  for (const SpreadsheetSheet& sheet : sheets) {
    out << "[" << sheet.name << "]\n";
    for (size_t row = 0; row < sheet.rows.size(); ++row) {
      out << row + 1 << ":";
      for (size_t column = 0; column < sheet.rows[row].size(); ++column) {
        const SpreadsheetCell& cell = sheet.rows[row][column];
        out << (column == 0 ? " " : " | ");
        switch (cell.kind) {
          case SpreadsheetCell::Kind::kEmpty:
            out << "_";
            break;
          case SpreadsheetCell::Kind::kText:
            out << '"' << cell.text << '"';
            break;
          case SpreadsheetCell::Kind::kNumber: {
            char number[32];
            std::snprintf(number, sizeof number, "%g", cell.number);
            out << number;
            break;
          }
          case SpreadsheetCell::Kind::kBoolean:
            out << (cell.number != 0 ? "TRUE" : "FALSE");
            break;
          case SpreadsheetCell::Kind::kDate:
            out << "d:" << cell.text;
            break;
        }
      }
      out << "\n";
    }
  }
  return out.str();
}

// The message of the refusal, or "(read)" when the bytes were read.
std::string refusalOf(const std::string& bytes, const SpreadsheetLimits& limits = {}) {
  try {
    readSpreadsheet(bytes, limits);
    return "(read)";
  } catch (const OutputError& error) {
    return error.what();
  }
}

// A zip package of these parts, built in memory with libzip: deflated, as writers do, or stored
// as they are (quicker to make, for the many packages of the mutation test).
std::string zipped(const std::map<std::string, std::string>& parts, bool deflated = true) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(buffer);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  for (const auto& [name, content] : parts) {
    zip_source_t* part = zip_source_buffer(archive, content.data(), content.size(), 0);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), part, ZIP_FL_ENC_UTF_8);
    if (!deflated)
      zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  zip_close(archive);
  zip_source_open(buffer);
  zip_source_seek(buffer, 0, SEEK_END);
  std::string bytes(static_cast<size_t>(zip_source_tell(buffer)), '\0');
  zip_source_seek(buffer, 0, SEEK_SET);
  zip_source_read(buffer, bytes.data(), bytes.size());
  zip_source_close(buffer);
  zip_source_free(buffer);
  zip_error_fini(&error);
  return bytes;
}

constexpr const char* kMainNamespace =
    "xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
constexpr const char* kRelationshipTypes =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

std::string relationship(const std::string& id, const std::string& type,
                         const std::string& target) {
  return "<Relationship Id=\"" + id + "\" Type=\"" + kRelationshipTypes + type + "\" Target=\"" +
         target + "\"/>";
}

std::string relationships(const std::string& inside) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
         inside + "</Relationships>";
}

// A package written by hand, with what the usual writers never do: every element prefixed, the
// 1904 date system, inline strings (one of rich-text runs, one run a lone space), rows and
// cells without references, absolute and relative part names, an error cell, a formula's text,
// an ISO date cell, escaped characters, no shared strings.
// Style 1 shows numbers in `dateFormat` (written as in XML), style 2 as a duration.
std::map<std::string, std::string> handMadeParts(
    const std::string& sheetData, const std::string& dateFormat = "[$-40C]d\\ mmmm\\ yyyy;@") {
  return {
      {"_rels/.rels", relationships(relationship("rId1", "officeDocument", "/xl/workbook.xml"))},
      {"xl/workbook.xml", std::string("<x:workbook ") + kMainNamespace +
                              "><x:workbookPr date1904=\"1\"/><x:sheets>"
                              "<x:sheet name=\"Élèves\" sheetId=\"1\" r:id=\"rId1\"/>"
                              "</x:sheets></x:workbook>"},
      {"xl/_rels/workbook.xml.rels",
       relationships(relationship("rId1", "worksheet", "/xl/worksheets/sheet1.xml") +
                     relationship("rId2", "styles", "styles.xml"))},
      {"xl/styles.xml", std::string("<x:styleSheet ") + kMainNamespace +
                            "><x:numFmts count=\"2\">"
                            "<x:numFmt numFmtId=\"164\" formatCode=\"" +
                            dateFormat +
                            "\"/>"
                            "<x:numFmt numFmtId=\"165\" formatCode=\"[h]:mm:ss\"/></x:numFmts>"
                            "<x:cellXfs count=\"3\"><x:xf numFmtId=\"0\"/><x:xf numFmtId=\"164\"/>"
                            "<x:xf numFmtId=\"165\"/></x:cellXfs></x:styleSheet>"},
      {"xl/worksheets/sheet1.xml", std::string("<x:worksheet ") + kMainNamespace +
                                       "><x:sheetData>" + sheetData +
                                       "</x:sheetData></x:worksheet>"},
  };
}

constexpr const char* kHandMadeSheetData =
    "<x:row r=\"1\"><x:c r=\"A1\" t=\"inlineStr\"><x:is><x:t>Nom</x:t></x:is></x:c>"
    "<x:c r=\"B1\" t=\"inlineStr\"><x:is><x:r><x:t>Prénom</x:t></x:r>"
    "<x:r><x:t xml:space=\"preserve\"> </x:t></x:r><x:r><x:t>(s)</x:t></x:r></x:is></x:c></x:row>"
    "<x:row><x:c s=\"1\"><x:v>0</x:v></x:c><x:c s=\"1\"><x:v>43904.75</x:v></x:c>"
    "<x:c s=\"2\"><x:v>1.5</x:v></x:c><x:c t=\"e\"><x:v>#N/A</x:v></x:c>"
    "<x:c t=\"str\"><x:f>A1&amp;\"x\"</x:f><x:v>Ligne_x000D_deux</x:v></x:c>"
    "<x:c t=\"d\"><x:v>2023-03-15T00:00:00</x:v></x:c></x:row>"
    "<x:row r=\"4\"><x:c r=\"C4\" t=\"inlineStr\"><x:is><x:t>seul</x:t></x:is></x:c></x:row>";

TEST(SpreadsheetReader, ReadsAHandMadePackageOfInlineStringsIn1904Dates) {
  EXPECT_EQ(dump(readSpreadsheet(zipped(handMadeParts(kHandMadeSheetData)))),
            "[Élèves]\n"
            "1: \"Nom\" | \"Prénom (s)\"\n"
            "2: d:1904-01-01 | d:2024-03-15 | 1.5 | _ | \"Ligne\rdeux\" | d:2023-03-15\n"
            "3:\n"
            "4: _ | _ | \"seul\"\n");
}

// Whether a custom number format shows a date decides whether its numbers are dates: a day, a
// month or a year outside quotes, brackets and escapes; "m" next to hours or seconds is minutes.
// (Day 45 000 of the hand-made package's 1904 system is 16 March 2027.)
TEST(SpreadsheetReader, TellsDateFormatsFromTimeAndNumberFormats) {
  struct Case {
    const char* format;  // as written in the XML
    const char* cell;
  };
  const Case cases[] = {
      {"dd/mm/yyyy", "d:2027-03-16"},
      {"mmm\\-yy", "d:2027-03-16"},
      {"mmmm", "d:2027-03-16"},
      {"[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy", "d:2027-03-16"},
      {"m/d/yy\\ h:mm", "d:2027-03-16"},
      {"hh:mm", "45000"},
      {"h:mm\\ AM/PM", "45000"},
      {"[h]:mm:ss", "45000"},
      {"mm:ss", "45000"},
      {"0.00\\ &quot;days&quot;", "45000"},
      {"#,##0\\ \\d", "45000"},
      {"[Red]0", "45000"},
      {"General", "45000"},
  };
  for (const Case& c : cases) {
    const std::string sheet = dump(readSpreadsheet(
        zipped(handMadeParts("<x:row><x:c s=\"1\"><x:v>45000</x:v></x:c></x:row>", c.format))));
    EXPECT_EQ(sheet, std::string("[Élèves]\n1: ") + c.cell + "\n") << c.format;
  }
}

// A workbook of the usual writer's making: shared and rich strings, a custom and a built-in
// date format, a time of day, an amount, a boolean, a formula with its cached value, a sparse
// cell after an empty row, a second sheet.
std::string xlsxwriterWorkbook(const fs::path& path) {
  lxw_workbook* workbook = workbook_new(path.c_str());
  lxw_worksheet* pupils = workbook_add_worksheet(workbook, "Feuil1");
  lxw_worksheet* classes = workbook_add_worksheet(workbook, "Classes");
  lxw_format* date = workbook_add_format(workbook);
  format_set_num_format(date, "dd/mm/yyyy");
  lxw_format* builtInDate = workbook_add_format(workbook);
  format_set_num_format_index(builtInDate, 14);
  lxw_format* timeOfDay = workbook_add_format(workbook);
  format_set_num_format(timeOfDay, "hh:mm");
  lxw_format* money = workbook_add_format(workbook);
  format_set_num_format(money, "#,##0 \"F\"");
  lxw_format* bold = workbook_add_format(workbook);
  format_set_bold(bold);

  const char* labels[] = {"Nom",   "Prénom(s)", "Naissance", "Inscrit le",
                          "Heure", "Frais",     "Ancien",    "Double"};
  for (lxw_col_t column = 0; column < 8; ++column) {
    worksheet_write_string(pupils, 0, column, labels[column], bold);
  }
  worksheet_write_string(pupils, 1, 0, "BELLO", nullptr);
  lxw_rich_string_tuple first = {.format = bold, .string = const_cast<char*>("Aï")};
  lxw_rich_string_tuple second = {.format = nullptr, .string = const_cast<char*>("cha")};
  lxw_rich_string_tuple* runs[] = {&first, &second, nullptr};
  worksheet_write_rich_string(pupils, 1, 1, runs, nullptr);
  lxw_datetime birth = {2013, 9, 5, 0, 0, 0};
  worksheet_write_datetime(pupils, 1, 2, &birth, date);
  worksheet_write_number(pupils, 1, 3, 45000, builtInDate);
  worksheet_write_number(pupils, 1, 4, 0.5, timeOfDay);
  worksheet_write_number(pupils, 1, 5, 25000, money);
  worksheet_write_boolean(pupils, 1, 6, 1, nullptr);
  worksheet_write_formula_num(pupils, 1, 7, "=F2*2", nullptr, 50000);
  worksheet_write_string(pupils, 3, 4, "seul", nullptr);
  worksheet_write_string(classes, 0, 0, "4ème", nullptr);
  EXPECT_EQ(workbook_close(workbook), LXW_NO_ERROR);
  return fileBytes(path);
}

TEST(SpreadsheetReader, ReadsAWorkbookOfLibxlsxwriter) {
  const TemporaryFolderForTest folder("spreadsheet-xlsxwriter");
  EXPECT_EQ(dump(readSpreadsheet(xlsxwriterWorkbook(folder.path() / "eleves.xlsx"))),
            "[Feuil1]\n"
            "1: \"Nom\" | \"Prénom(s)\" | \"Naissance\" | \"Inscrit le\" | \"Heure\" | "
            "\"Frais\" | \"Ancien\" | \"Double\"\n"
            "2: \"BELLO\" | \"Aïcha\" | d:2013-09-05 | d:2023-03-15 | 0.5 | 25000 | TRUE | "
            "50000\n"
            "3:\n"
            "4: _ | _ | _ | _ | \"seul\"\n"
            "[Classes]\n"
            "1: \"4ème\"\n");
}

// LibreOffice is slow to start: one CSV file is converted to both formats once for the suite.
class SpreadsheetFromLibreOffice : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TemporaryFolderForTest("spreadsheet-libreoffice");
    const fs::path csv = folder_->path() / "Feuil1.csv";
    writeFile(csv,
              "Nom,Prénom(s),Naissance,Matricule\n"
              "BELLO,Aïcha,2013-09-05,1042\n"
              ",,,\n"
              "HOUNKPÈ,Éric,,7\n");
    // Comma-separated, quoted by ", UTF-8 (76), from line 1, special numbers (dates) detected.
    for (const char* format : {"xlsx", "xls"}) {
      const std::string command = "soffice --headless \"-env:UserInstallation=file://" +
                                  (folder_->path() / "profile").string() +
                                  "\" --infilter=CSV:44,34,76,1,,0,false,true --convert-to " +
                                  format + " --outdir \"" + folder_->path().string() + "\" \"" +
                                  csv.string() + "\" >/dev/null 2>&1";
      EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static std::string converted(const char* extension) {
    return fileBytes(folder_->path() / (std::string("Feuil1.") + extension));
  }

  static TemporaryFolderForTest* folder_;
};
TemporaryFolderForTest* SpreadsheetFromLibreOffice::folder_ = nullptr;

constexpr const char* kLibreOfficeSheet =
    "[Feuil1]\n"
    "1: \"Nom\" | \"Prénom(s)\" | \"Naissance\" | \"Matricule\"\n"
    "2: \"BELLO\" | \"Aïcha\" | d:2013-09-05 | 1042\n"
    "3:\n"
    "4: \"HOUNKPÈ\" | \"Éric\" | _ | 7\n";

TEST_F(SpreadsheetFromLibreOffice, ReadsItsXlsxWorkbook) {
  EXPECT_EQ(dump(readSpreadsheet(converted("xlsx"))), kLibreOfficeSheet);
}

TEST_F(SpreadsheetFromLibreOffice, ReadsItsXlsWorkbookThroughATemporaryCopyItRemoves) {
  const std::string bytes = converted("xls");
  ASSERT_TRUE(bytes.starts_with("\xD0\xCF\x11\xE0")) << "not a compound file";
  // The temporary copy its library reads goes to the system's temporary folder, here one of the
  // test's own, and is gone once the workbook is read.
  const TemporaryFolderForTest temporary("spreadsheet-xls-copy");
  const char* systemTemporary = std::getenv("TMPDIR");
  const std::string savedTemporary = systemTemporary ? systemTemporary : "";
  setenv("TMPDIR", temporary.path().c_str(), 1);
  EXPECT_EQ(dump(readSpreadsheet(bytes)), kLibreOfficeSheet);
  EXPECT_EQ(temporary.entries(), std::vector<std::string>{});
  if (systemTemporary) {
    setenv("TMPDIR", savedTemporary.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

TEST(SpreadsheetReader, ReadsCsvFilesOfEveryEncodingAndSeparator) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string sheet;
  };
  const Case cases[] = {
      {"UTF-8 with a byte-order mark, commas, CRLF", "\xEF\xBB\xBFNom,Prénom(s)\r\nBELLO,Aïcha\r\n",
       "1: \"Nom\" | \"Prénom(s)\"\n2: \"BELLO\" | \"Aïcha\"\n"},
      {"Windows-1252 with semicolons: accents and the 0x80-0x9F letters",
       "Nom;Pr\xE9nom;Note\nH\xD4UNKP\xC8;\x80uvre \x92\x9C;12\n",
       "1: \"Nom\" | \"Prénom\" | \"Note\"\n2: \"HÔUNKPÈ\" | \"€uvre ’œ\" | \"12\"\n"},
      {"quoted separators, doubled quotes and a line break", "a;\"b;\"\"c\"\"\nd\";e\r\nf;g",
       "1: \"a\" | \"b;\"c\"\nd\" | \"e\"\n2: \"f\" | \"g\"\n"},
      {"empty lines kept inside, dropped at the end", "a\n\nb\n\n\n", "1: \"a\"\n2:\n3: \"b\"\n"},
      {"CR line ends and empty fields", "a,,b\r,c", "1: \"a\" | _ | \"b\"\n2: _ | \"c\"\n"},
      {"the separator the first line has most of",
       "Nom;Prénom, alias;Classe\nBELLO;Aïcha, Ai;4ème\n",
       "1: \"Nom\" | \"Prénom, alias\" | \"Classe\"\n2: \"BELLO\" | \"Aïcha, Ai\" | \"4ème\"\n"},
      {"tabs", "Nom\tClasse\nBELLO\t4ème\n", "1: \"Nom\" | \"Classe\"\n2: \"BELLO\" | \"4ème\"\n"},
      {"an empty file", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dump(readSpreadsheet(c.bytes)), "[Feuille 1]\n" + c.sheet) << c.name;
  }
}

// The central directory's and the local header's uncompressed size of every entry set to
// `size`: a package that understates what it unpacks to.
std::string withUnderstatedSizes(std::string bytes, uint32_t size) {
  const auto patch = [&](std::string_view signature, size_t offset) {
    for (size_t at = bytes.find(signature); at != std::string::npos;
         at = bytes.find(signature, at + 1)) {
      for (size_t k = 0; k < 4; ++k) bytes[at + offset + k] = static_cast<char>(size >> (8 * k));
    }
  };
  patch(std::string_view("PK\x01\x02", 4), 24);
  patch(std::string_view("PK\x03\x04", 4), 22);
  return bytes;
}

// An OLE2 compound file whose directory lists the streams of an encrypted package, the form
// of a password-protected .xlsx: the header sector, then one directory sector.
std::string encryptedPackageShape() {
  std::string bytes(1024, '\0');
  bytes.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
  const auto entry = [&](size_t index, std::u16string_view name, char kind) {
    const size_t at = 512 + index * 128;
    for (size_t i = 0; i < name.size(); ++i) bytes[at + 2 * i] = static_cast<char>(name[i]);
    bytes[at + 64] = static_cast<char>((name.size() + 1) * 2);
    bytes[at + 66] = kind;
  };
  entry(0, u"Root Entry", 5);
  entry(1, u"EncryptionInfo", 2);
  entry(2, u"EncryptedPackage", 2);
  return bytes;
}

TEST(SpreadsheetReader, RefusesWhatItCannotOrMustNotRead) {
  const TemporaryFolderForTest folder("spreadsheet-refusals");
  const std::string workbook = xlsxwriterWorkbook(folder.path() / "eleves.xlsx");
  std::map<std::string, std::string> bomb = handMadeParts(kHandMadeSheetData);
  bomb["xl/worksheets/sheet1.xml"] += std::string(2u << 20, ' ');
  std::map<std::string, std::string> garbled = handMadeParts("<x:row><x:c><x:v>1</x:row>");
  std::map<std::string, std::string> noSheet = handMadeParts("");
  noSheet["xl/workbook.xml"] = std::string("<x:workbook ") + kMainNamespace + "/>";
  std::map<std::string, std::string> farCell = handMadeParts(
      "<x:row r=\"1048576\"><x:c r=\"XFD1048576\" t=\"b\"><x:v>1</x:v></x:c></x:row>");
  farCell["xl/workbook.xml"] = std::string("<x:workbook ") + kMainNamespace +
                               "><x:sheets><x:sheet name=\"A\" r:id=\"rId1\"/>"
                               "<x:sheet name=\"B\" r:id=\"rId1\"/></x:sheets></x:workbook>";
  const std::map<std::string, std::string> notAWorkbook = {{"mimetype", "text/plain"},
                                                           {"content.xml", "<document/>"}};
  const SpreadsheetLimits oneMegabyte{.maxFileBytes = 1u << 20, .maxUnpackedBytes = 1u << 20};
  const SpreadsheetLimits threeRows{.maxRows = 3};

  const std::string notReadable =
      "Ce fichier n’est pas un classeur lisible\u00a0: choisissez un fichier .xlsx, .xls ou .csv.";
  const std::string damaged =
      "Le classeur est endommagé ou incomplet\u00a0: enregistrez-le de nouveau puis réessayez.";
  struct Case {
    const char* name;
    std::string bytes;
    SpreadsheetLimits limits;
    std::string message;
  };
  const Case cases[] = {
      {"a zip bomb", zipped(bomb), oneMegabyte,
       "Le classeur dépasse 1 Mo une fois décompressé\u00a0: il ne peut pas être lu."},
      {"a zip bomb that understates its size", withUnderstatedSizes(zipped(bomb), 100), oneMegabyte,
       "Le classeur dépasse 1 Mo une fois décompressé\u00a0: il ne peut pas être lu."},
      {"a workbook cut in half", workbook.substr(0, workbook.size() / 2), {}, damaged},
      {"a garbled sheet", zipped(garbled), {}, damaged},
      {"a picture renamed",
       std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\x01\x02", 18),
       {},
       notReadable},
      {"a zip of something else", zipped(notAWorkbook), {}, notReadable},
      {"a compound file of something else",
       std::string(encryptedPackageShape()).replace(512, 512, std::string(512, '\0')),
       {},
       damaged},
      {"a file too large", std::string((1u << 20) + 1, 'a'), oneMegabyte,
       "Le fichier dépasse 1 Mo\u00a0: enregistrez-le sans images ni mise en forme superflue."},
      {"a sheet of too many rows",
       workbook,
       {.maxRows = 3},
       "La feuille «\u00a0Feuil1\u00a0» dépasse 3 lignes\u00a0: importez-la en plusieurs "
       "fichiers."},
      {"a CSV file of too many rows", "a\nb\nc\nd\n", threeRows,
       "La feuille «\u00a0Feuille 1\u00a0» dépasse 3 lignes\u00a0: importez-la en plusieurs "
       "fichiers."},
      {"too many cells: one far away, in two sheets",
       zipped(farCell),
       {.maxRows = 1048576},
       "Le classeur contient trop de cellules\u00a0: gardez seulement les feuilles et les "
       "colonnes utiles puis réessayez."},
      {"an encrypted package",
       encryptedPackageShape(),
       {},
       "Le classeur est protégé par un mot de passe\u00a0: retirez la protection puis "
       "réessayez."},
      {"a workbook without sheets", zipped(noSheet), {}, "Le classeur ne contient aucune feuille."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusalOf(c.bytes, c.limits), c.message) << c.name;
  }
  // Rows past the limit that hold nothing (a styled blank) are no rows.
  EXPECT_EQ(refusalOf(zipped(handMadeParts(std::string(kHandMadeSheetData) +
                                           "<x:row r=\"9000\"><x:c r=\"A9000\" s=\"1\"/></x:row>")),
                      {.maxRows = 4}),
            "(read)");
}

// Mutated packages, from the bytes of the file and from the XML inside it: each is read or
// refused with a message, and nothing crashes. The seed is fixed: a failure comes back.
TEST(SpreadsheetReader, RefusesMutatedPackagesWithAMessage) {
  std::mt19937 random(20270315);
  const auto below = [&](size_t bound) {
    return std::uniform_int_distribution<size_t>(0, bound - 1)(random);
  };
  const auto checkRead = [&](const std::string& bytes, const char* how, int round) {
    try {
      readSpreadsheet(bytes);
    } catch (const OutputError& error) {
      EXPECT_FALSE(std::string(error.what()).empty()) << how << " " << round;
    } catch (const std::exception& error) {
      ADD_FAILURE() << how << " " << round << ": " << error.what();
    }
  };

  std::map<std::string, std::string> parts = handMadeParts(kHandMadeSheetData);
  const std::string package = zipped(parts);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes = package;
    switch (round % 3) {
      case 0:
        for (size_t flips = 1 + below(4); flips > 0; --flips) {
          bytes[below(bytes.size())] ^= static_cast<char>(1 + below(255));
        }
        break;
      case 1:
        bytes.resize(below(bytes.size()));
        break;
      default:
        bytes.insert(below(bytes.size()),
                     std::string(1 + below(16), static_cast<char>(below(256))));
    }
    checkRead(bytes, "package bytes", round);
  }

  const std::string sheet = parts["xl/worksheets/sheet1.xml"];
  const std::string styles = parts["xl/styles.xml"];
  const char alphabet[] = "<>/\"=&;:_x0123456789ABtsrvcnei ";
  for (int round = 0; round < 300; ++round) {
    std::string& target = round % 2 ? parts["xl/worksheets/sheet1.xml"] : parts["xl/styles.xml"];
    target = round % 2 ? sheet : styles;
    for (size_t edits = 1 + below(3); edits > 0; --edits) {
      const size_t at = below(target.size());
      if (below(2)) {
        target[at] = alphabet[below(sizeof alphabet - 1)];
      } else {
        target.erase(at, below(8));
      }
    }
    checkRead(zipped(parts, false), "XML", round);
  }
}

}  // namespace spreadsheet_test
}  // namespace vantrel
