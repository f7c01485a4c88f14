// The styled workbook read back as other programs read it: its parts unzipped and their XML
// read (cells, styles, merged title rows, widths, filter, margins, properties), then the file
// opened by LibreOffice and saved as CSV, giving back the values a person sees.

#include "output/styled_workbook.h"

#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "testing/temporary_folder.h"
#include "testing/workbook_parts.h"

namespace vantrel {
namespace styled_workbook_test {

namespace fs = std::filesystem;
using namespace std::chrono;

// A folder of the test's own, removed at the end.
struct Folder : TemporaryFolderForTest {
  // Prefixes every folder name with "workbook-", so each test gets its own folder and no two tests
  // touch each other's files.
  explicit Folder(const std::string& name) : TemporaryFolderForTest("workbook-" + name) {}
};

// Throws with pugixml's own description when the text does not parse. A broken part then fails the
// test with a reason instead of giving empty nodes that compare as empty strings.
pugi::xml_document parsed(const std::string& xml) {
  pugi::xml_document document;
  const pugi::xml_parse_result result = document.load_string(xml.c_str());
  if (!result) throw std::runtime_error(std::string("bad XML: ") + result.description());
  return document;
}

// The workbook as its XML says it: the sheet's cells with their values and their looks.
class WrittenWorkbook {
 public:
  // Every part of the zip is kept by its path. at() throws when the sheet or the styles are
  // missing. The shared strings are read only when the part exists, and their order matters: a
  // cell with t="s" holds an index into this list.
  explicit WrittenWorkbook(const fs::path& file) : parts(unzippedForTest(file)) {
    sheet.reset(parts.at("xl/worksheets/sheet1.xml"));
    styles.reset(parts.at("xl/styles.xml"));
    if (parts.count("xl/sharedStrings.xml")) {
      for (const auto& item :
           parsed(parts.at("xl/sharedStrings.xml")).child("sst").children("si")) {
        sharedStrings.push_back(item.child("t").text().get());
      }
    }
  }

  pugi::xml_node worksheet() const { return sheet.document.child("worksheet"); }

  // Looks for the first row that holds a cell with this reference, then for that cell. An unknown
  // reference gives pugixml's empty node, so value() returns "" and look() reads style 0.
  pugi::xml_node cell(const std::string& ref) const {
    return worksheet()
        .child("sheetData")
        .find_child([&](pugi::xml_node row) {
          return bool(row.find_child_by_attribute("c", "r", ref.c_str()));
        })
        .find_child_by_attribute("c", "r", ref.c_str());
  }

  // Finds a row by its r attribute, which holds the 1-based row number as text.
  pugi::xml_node row(int number) const {
    return worksheet()
        .child("sheetData")
        .find_child_by_attribute("row", "r", std::to_string(number).c_str());
  }

  // The text a cell holds, or its number as written.
  std::string value(const std::string& ref) const {
    // Reads the cell in one of three ways. An inline string is read from is/t, a shared string
    // through its index in v, and anything else from v as written. For example, B6 gives "150000"
    // and not the formatted "150,000 F".
    const pugi::xml_node c = cell(ref);
    const std::string type = c.attribute("t").value();
    if (type == "inlineStr") return c.child("is").child("t").text().get();
    if (type == "s") return sharedStrings.at(c.child("v").text().as_uint());
    return c.child("v").text().get();
  }

  // The look of a cell in one line: font, size, weight, colour, fill, alignment, number format
  // and bottom border.
  std::string look(const std::string& ref) const {
    // Follows the cell's s index into cellXfs, then follows that xf's fontId, fillId and borderId
    // into their lists. The resulting line reads, for example, "Aptos 10 bold FFFFFFFF on FF087F75
    // left/center [General] medium FFE4A55D below".
    const pugi::xml_node styleSheet = styles.document.child("styleSheet");
    const pugi::xml_node xf =
        nthChildForTest(styleSheet.child("cellXfs"), cell(ref).attribute("s").as_uint());
    const pugi::xml_node font =
        nthChildForTest(styleSheet.child("fonts"), xf.attribute("fontId").as_uint());
    const pugi::xml_node fill =
        nthChildForTest(styleSheet.child("fills"), xf.attribute("fillId").as_uint());
    const pugi::xml_node border =
        nthChildForTest(styleSheet.child("borders"), xf.attribute("borderId").as_uint());
    const pugi::xml_node alignment = xf.child("alignment");

    std::ostringstream out;
    out << font.child("name").attribute("val").value() << " "
        << font.child("sz").attribute("val").value() << (font.child("b") ? " bold" : "") << " "
        << font.child("color").attribute("rgb").value();
    // Only a solid fill adds an " on <colour>" part, so cells with a "none" or other pattern fill
    // show no background.
    if (std::string(fill.child("patternFill").attribute("patternType").value()) == "solid") {
      out << " on " << fill.child("patternFill").child("fgColor").attribute("rgb").value();
    }
    out << " " << alignment.attribute("horizontal").value() << "/"
        << alignment.attribute("vertical").value();
    out << " [" << numberFormat(xf.attribute("numFmtId").as_uint()) << "]";
    const pugi::xml_node bottom = border.child("bottom");
    // A border is shown only when its bottom edge has a style. A cell without one ends right after
    // its number format.
    if (bottom.attribute("style")) {
      out << " " << bottom.attribute("style").value() << " "
          << bottom.child("color").attribute("rgb").value() << " below";
    }
    return out.str();
  }

  // Ids 0, 3 and 49 are formats built into the spreadsheet format and are not listed in numFmts,
  // so they are named here. Any other id is looked up among the custom formats. An id found in
  // neither place gives "", because a missing attribute's value is empty.
  std::string numberFormat(unsigned id) const {
    const std::map<unsigned, std::string> builtIn = {{0, "General"}, {3, "#,##0"}, {49, "@"}};
    if (builtIn.count(id)) return builtIn.at(id);
    return styles.document.child("styleSheet")
        .child("numFmts")
        .find_child_by_attribute("numFmt", "numFmtId", std::to_string(id).c_str())
        .attribute("formatCode")
        .value();
  }

  // Returns the merged ranges in the order the sheet lists them.
  std::vector<std::string> mergedRanges() const {
    std::vector<std::string> ranges;
    for (const auto& merged : worksheet().child("mergeCells").children("mergeCell")) {
      ranges.push_back(merged.attribute("ref").value());
    }
    return ranges;
  }

  // A column's width as a person reads it in a spreadsheet: the file stores it with the cell
  // padding of 5 pixels of 7 (the width of a digit) added.
  double columnWidth(int column) const {
    for (const auto& col : worksheet().child("cols").children("col")) {
      if (col.attribute("min").as_int() <= column && column <= col.attribute("max").as_int()) {
        return col.attribute("width").as_double() - 5.0 / 7.0;
      }
    }
    return -1;
  }

  // Parses the part again on each call and returns the text of the first node the XPath finds, or
  // "" when it finds none.
  std::string documentProperty(const char* part, const char* path) const {
    return parsed(parts.at(part)).select_node(path).node().text().get();
  }

  // Public so that tests can search raw parts such as xl/workbook.xml directly.
  std::map<std::string, std::string> parts;

 private:
  // Holds a parsed part for the life of the workbook, so the nodes handed out by cell(), row() and
  // worksheet() stay valid.
  struct Xml {
    pugi::xml_document document;
    void reset(const std::string& xml) {
      if (!document.load_string(xml.c_str())) throw std::runtime_error("bad XML");
    }
  };

  Xml sheet;
  Xml styles;
  std::vector<std::string> sharedStrings;
};

// Written into the title block as "31 mars 2027 à 14:05". The creation time in the document
// properties does not come from this value.
const ExportMoment kMoment{sys_days{2027y / March / 31}, 14, 5};

// A payments list: a column of each type and a text of the person's choosing width.
ExportDataset paymentsList() {
  // Six columns with one of each type, and three rows. The middle row has empty cells and an empty
  // text, which must come out as "—". The filters include a blank one, which must be dropped. The
  // texts hold newlines, tabs and doubled spaces, which must be collapsed.
  ExportDataset dataset;
  dataset.title = "Encaissements";
  dataset.subtitle = "Paiements comptabilisés pour l’année sélectionnée";
  dataset.schoolName = "Complexe scolaire Les Cocotiers";
  dataset.yearName = "2026-2027";
  dataset.filters = {"Recherche : bello", "  ", "Classe : 6e A"};
  dataset.columns = {{"Élève", ColumnType::kText},   {"Montant", ColumnType::kMoney},
                     {"Reçus", ColumnType::kNumber}, {"Date", ColumnType::kDate},
                     {"État", ColumnType::kStatus},  {"Note", ColumnType::kText, 30}};
  dataset.rows = {
      {std::string("BELLO Aïcha"), 150000.0, 1234.0, sys_days{2027y / March / 12},
       std::string("Comptabilisé"), std::string("premier\n\n mot")},
      {std::string("DOSSOU Mɔ̀ɖɛ"), 2500.0, ExportCell{}, ExportCell{}, std::string("Annulé"),
       std::string("")},
      {std::string("KÉKÉ Ɖɔ̀kpɔ̀"), 75000.0, 3.0, sys_days{2026y / October / 1},
       std::string("Comptabilisé"), std::string("\tréglé  en espèces ")},
  };
  return dataset;
}

class StyledWorkbookTest : public ::testing::Test {
 protected:
  // Writes the payments list once for every test of the suite; the tests only read the result. The
  // folder is kept until TearDownTestSuite, because the LibreOffice test converts the same file
  // inside it.
  static void SetUpTestSuite() {
    folder = new Folder("written");
    writeStyledWorkbook(paymentsList(), kMoment, folder->path() / "encaissements.xlsx");
    payments = new WrittenWorkbook(folder->path() / "encaissements.xlsx");
  }
  static void TearDownTestSuite() {
    // The workbook is deleted before the folder, and deleting the folder removes its files.
    delete payments;
    delete folder;
  }
  static inline Folder* folder = nullptr;
  static inline WrittenWorkbook* payments = nullptr;
};

TEST_F(StyledWorkbookTest, TitleBlockSpansTheTableAboveTheLabels) {
  const WrittenWorkbook& book = *payments;
  // Each of the four title rows is merged across all six columns, A to F. The labels are on row 5
  // and the data on rows 6 to 8.
  EXPECT_EQ(book.mergedRanges(), (std::vector<std::string>{"A1:F1", "A2:F2", "A3:F3", "A4:F4"}));
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"A1", "Encaissements"},
      {"A2", "Paiements comptabilisés pour l’année sélectionnée"},
      {"A3", "Complexe scolaire Les Cocotiers · 2026-2027"},
      {"A4", "Export du 31 mars 2027 à 14:05 · 3 ligne(s) · Recherche : bello · Classe : 6e A"},
      {"A5", "Élève"},
      {"F5", "Note"},
  };
  for (const auto& [ref, text] : texts) EXPECT_EQ(book.value(ref), text) << ref;

  // Heights of the four title rows, the label row and the three data rows, in points.
  const std::vector<double> heights = {31, 20, 18, 28, 28, 22, 22, 22};
  for (size_t row = 1; row <= heights.size(); ++row) {
    EXPECT_EQ(book.row(int(row)).attribute("ht").as_double(), heights[row - 1]) << row;
  }
  const std::string workbookXml = book.parts.at("xl/workbook.xml");
  EXPECT_NE(workbookXml.find("<sheet name=\"Liste\""), std::string::npos);
}

// Text columns must be stored as text. Numbers, amounts and dates must be stored as plain numbers,
// so that the spreadsheet can sort and sum them. Empty cells become the text "—".
TEST_F(StyledWorkbookTest, CellsKeepTheirTypeAndNormalisedText) {
  const WrittenWorkbook& book = *payments;
  // {cell, stored value, stored as text}
  const std::vector<std::tuple<std::string, std::string, bool>> cells = {
      {"A6", "BELLO Aïcha", true}, {"B6", "150000", false},     {"C6", "1234", false},
      {"D6", "46458", false},  // 12 March 2027 as a spreadsheet date
      {"F6", "premier mot", true}, {"A7", "DOSSOU Mɔ̀ɖɛ", true}, {"C7", "—", true},
      {"D7", "—", true},           {"F7", "—", true},           {"F8", "réglé en espèces", true},
  };
  for (const auto& [ref, stored, text] : cells) {
    EXPECT_EQ(book.value(ref), stored) << ref;
    // A cell counts as text when it has any t attribute. Numbers are written without one.
    EXPECT_EQ(!std::string(book.cell(ref).attribute("t").value()).empty(), text) << ref;
  }
}

TEST_F(StyledWorkbookTest, EveryRowHasItsLook) {
  // The label row shares one white-on-teal bold style with a gold rule below it. Only the
  // alignment changes: right for money and number columns.
  const std::string label = " bold FFFFFFFF on FF087F75 ";
  const std::string goldRule = " medium FFE4A55D below";
  const std::string white = " on FFFFFFFF ", striped = " on FFF7FAFA ";
  const std::string lineRule = " thin FFDCE8EB below";
  const std::vector<std::pair<std::string, std::string>> looks = {
      {"A1", "Aptos Display 20 bold FFFFFFFF on FF075B57 left/center [General]"},
      {"A2", "Aptos 12 bold FF087F75 left/center [General]"},
      {"A3", "Aptos 10 FF667D89 left/center [General]"},
      {"A4", "Aptos 9 FF667D89 on FFE6F5F2 left/center [General]"},
      {"A5", "Aptos 10" + label + "left/center [General]" + goldRule},
      {"B5", "Aptos 10" + label + "right/center [General]" + goldRule},
      {"C5", "Aptos 10" + label + "right/center [General]" + goldRule},
      {"D5", "Aptos 10" + label + "left/center [General]" + goldRule},
      {"A6", "Aptos 10 FF102C3C" + white + "left/center [@]" + lineRule},
      {"B6", "Aptos 10 FF102C3C" + white + "right/center [#,##0 \"F\"]" + lineRule},
      {"C6", "Aptos 10 FF102C3C" + white + "right/center [#,##0]" + lineRule},
      {"D6", "Aptos 10 FF102C3C" + white + "left/center [dd/mm/yyyy]" + lineRule},
      {"E6", "Aptos 10 bold FF075B57" + white + "left/center [@]" + lineRule},
      {"A7", "Aptos 10 FF102C3C" + striped + "left/center [@]" + lineRule},
      {"B7", "Aptos 10 FF102C3C" + striped + "right/center [#,##0 \"F\"]" + lineRule},
      {"C7", "Aptos 10 FF102C3C" + striped + "right/center [@]" + lineRule},
      {"E7", "Aptos 10 bold FF075B57" + striped + "left/center [@]" + lineRule},
      {"B8", "Aptos 10 FF102C3C" + white + "right/center [#,##0 \"F\"]" + lineRule},
  };
  for (const auto& [ref, look] : looks) EXPECT_EQ(payments->look(ref), look) << ref;
}

TEST_F(StyledWorkbookTest, FilterMarginsAndDocumentProperties) {
  const WrittenWorkbook& book = *payments;
  // The filter covers the label row and every data row.
  EXPECT_STREQ(book.worksheet().child("autoFilter").attribute("ref").value(), "A5:F8");

  const pugi::xml_node margins = book.worksheet().child("pageMargins");
  const std::vector<std::pair<const char*, double>> expected = {{"left", 0.35},  {"right", 0.35},
                                                                {"top", 0.65},   {"bottom", 0.65},
                                                                {"header", 0.2}, {"footer", 0.2}};
  // The page margins are stored in inches.
  for (const auto& [side, inches] : expected) {
    EXPECT_DOUBLE_EQ(margins.attribute(side).as_double(), inches) << side;
  }

  EXPECT_EQ(book.documentProperty("docProps/core.xml", "//dc:title"), "Encaissements");
  EXPECT_EQ(book.documentProperty("docProps/core.xml", "//dc:subject"),
            "Paiements comptabilisés pour l’année sélectionnée");
  EXPECT_EQ(book.documentProperty("docProps/core.xml", "//dc:creator"), "Tembra School Vantrel");
  EXPECT_EQ(book.documentProperty("docProps/app.xml", "//Company"),
            "Complexe scolaire Les Cocotiers");
  std::tm created{};
  const std::string createdText = book.documentProperty("docProps/core.xml", "//dcterms:created");
  ASSERT_NE(strptime(createdText.c_str(), "%Y-%m-%dT%H:%M:%SZ", &created), nullptr) << createdText;
  // The creation time is the clock time of writing, not kMoment. It is checked to within ten
  // minutes of now, and timegm reads the parsed "Z" time as UTC.
  EXPECT_LT(std::abs(std::difftime(std::time(nullptr), timegm(&created))), 600) << createdText;
}

TEST(StyledWorkbook, ColumnWidthsFollowTheFirstRows) {
  // This name has 26 characters in 35 bytes, so a width counted in bytes would come out wider than
  // 29.
  const std::string name = "Ɖɔ̀kpɔ̀ Hounkpɛ̀ Agbɔ́ssou";  // 26 characters, 35 bytes
  // Longer than the 32767 characters a spreadsheet cell can hold.
  const std::string tooLong(40000, 'x');
  ExportDataset dataset;
  dataset.title = "Largeurs";
  dataset.columns = {{"N°"},          {"Libellé", ColumnType::kText, 24},
                     {"Nom"},         {"Téléphone responsable principal"},
                     {"Observation"}, {"Remarque"}};
  // In sheet rows, data row i sits on row i + 6. So i = 7 is row 13, i = 510 is row 516, and the
  // last of the 520 rows is row 525.
  for (int i = 0; i < 520; ++i) {
    // The last column's long text comes after the rows that are measured.
    dataset.rows.push_back({double(i), std::string("a"), std::string(i == 3 ? name : "b"),
                            ExportCell{}, std::string(i == 7 ? tooLong : "c"),
                            std::string(i == 510 ? std::string(40, 'y') : "d")});
  }
  Folder folder("widths");
  writeStyledWorkbook(dataset, kMoment, folder.path() / "largeurs.xlsx");
  const WrittenWorkbook book(folder.path() / "largeurs.xlsx");

  // {column, width in characters}
  const std::vector<std::pair<int, double>> widths = {
      {1, 12},      // short texts: the least width
      {2, 24},      // the width asked for
      {3, 26 + 3},  // characters counted, not bytes
      {4, 31 + 3},  // the label is the longest
      {5, 60},      // the widest a column gets
      {6, 12},      // row 511 is not measured
  };
  for (const auto& [column, width] : widths) {
    EXPECT_NEAR(book.columnWidth(column), width, 0.15) << "column " << column;
  }
  // The 40000 characters are cut to exactly 32767.
  EXPECT_EQ(book.value("E13"), std::string(32767, 'x')) << "a text is cut to what a cell holds";
  EXPECT_STREQ(book.worksheet().child("autoFilter").attribute("ref").value(), "A5:F525");
  // The text of an unmeasured row is still written in full, even though it did not widen its
  // column.
  EXPECT_EQ(book.value("F516"), std::string(40, 'y'));
}

// With one column there is nothing to merge. An empty subtitle, blank filters and no rows each
// fall back to a fixed text.
TEST(StyledWorkbook, BareListWithOneColumnAndNoRows) {
  ExportDataset dataset;
  dataset.title = "Années scolaires";
  dataset.schoolName = "École";
  dataset.yearName = "2026-2027";
  dataset.filters = {"", " "};
  dataset.columns = {{"Année"}};
  Folder folder("bare");
  writeStyledWorkbook(dataset, kMoment, folder.path() / "annees.xlsx");
  const WrittenWorkbook book(folder.path() / "annees.xlsx");

  EXPECT_TRUE(book.mergedRanges().empty());
  EXPECT_EQ(book.value("A2"), "Liste détaillée");
  EXPECT_EQ(book.value("A4"), "Export du 31 mars 2027 à 14:05 · 0 ligne(s) · Aucun filtre");
  EXPECT_EQ(book.look("A1"), "Aptos Display 20 bold FFFFFFFF on FF075B57 left/center [General]");
  // Even with no rows, the filter range reaches one row below the labels.
  EXPECT_STREQ(book.worksheet().child("autoFilter").attribute("ref").value(), "A5:A6");
  // The subject falls back to "Liste Vantrel", not to the "Liste détaillée" shown in A2.
  EXPECT_EQ(book.documentProperty("docProps/core.xml", "//dc:subject"), "Liste Vantrel");
}

TEST(StyledWorkbook, RefusedOrUnwritableLeavesNoFile) {
  // One dataset with no columns at all, and one where the second row has five values for six
  // columns.
  ExportDataset noColumns = paymentsList();
  noColumns.columns.clear();
  ExportDataset shortRow = paymentsList();
  shortRow.rows[1].pop_back();

  Folder folder("refused");
  // A folder named like a workbook, so that writing to that name must fail.
  fs::create_directory(folder.path() / "existing-folder.xlsx");
  // {dataset, file name in the folder, message}
  const std::vector<std::tuple<ExportDataset, std::string, std::string>> cases = {
      {noColumns, "liste.xlsx", "L’export ne contient aucune colonne."},
      {shortRow, "liste.xlsx",
       "L’export est incohérent\u00a0: 6 colonne(s) attendue(s), 5 valeur(s) reçue(s)."},
      {paymentsList(), "missing-folder/liste.xlsx",
       "Le classeur n’a pas pu être écrit\u00a0: le dossier de destination n’existe pas."},
      {paymentsList(), "existing-folder.xlsx",
       "Le classeur n’a pas pu être écrit\u00a0: un dossier porte déjà ce nom."},
  };
  // Each failure must raise OutputError with the French message, which has a no-break space before
  // the colon. The folder must then hold only the folder made above: no temporary file and no
  // target are left behind.
  for (const auto& [dataset, name, message] : cases) {
    try {
      writeStyledWorkbook(dataset, kMoment, folder.path() / name);
      ADD_FAILURE() << name << ": written";
    } catch (const OutputError& error) {
      EXPECT_EQ(error.what(), message) << name;
    }
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"existing-folder.xlsx"}) << name;
  }
}

TEST(StyledWorkbook, ReplacesAnEarlierFile) {
  Folder folder("replaced");
  const fs::path file = folder.path() / "liste.xlsx";
  // An earlier file of any content is replaced. Afterwards only the final name is left in the
  // folder, with no temporary file beside it.
  std::ofstream(file) << "earlier";
  ExportDataset dataset = paymentsList();
  dataset.title = "Nouvelle liste";
  writeStyledWorkbook(dataset, kMoment, file);
  EXPECT_EQ(WrittenWorkbook(file).value("A1"), "Nouvelle liste");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"liste.xlsx"});
}

// LibreOffice, headless, opens the workbook and saves its sheet as CSV with the values as
// shown: the number formats are applied by a real spreadsheet, not only written.
TEST_F(StyledWorkbookTest, LibreOfficeReadsTheValuesAsShown) {
  // The test fails, rather than being skipped, when libreoffice is not on the PATH.
  ASSERT_EQ(std::system("command -v libreoffice > /dev/null"), 0)
      << "libreoffice is missing (Debian package libreoffice-calc-nogui)";
  const fs::path out = folder->path() / "csv";
  // A profile of its own inside the test folder, passed through -env:UserInstallation, keeps the
  // conversion away from the user's LibreOffice profile.
  const fs::path profile = folder->path() / "profile";
  // Comma separated, double quotes, UTF-8, values as shown.
  const std::string command =
      "cd '" + folder->path().string() + "' && LC_ALL=C.UTF-8 timeout 180 libreoffice " +
      "-env:UserInstallation=file://" + profile.string() +
      " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,"
      "true' --outdir '" +
      out.string() + "' encaissements.xlsx > /dev/null 2>&1";
  // The command moves into the folder so the relative file name resolves. timeout stops a
  // conversion that hangs after 180 seconds.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  // LibreOffice names the CSV after the workbook, with the .csv extension, in the output folder.
  std::ifstream csv(out / "encaissements.csv");
  ASSERT_TRUE(csv) << "LibreOffice wrote no CSV";
  std::vector<std::string> lines;
  for (std::string line; std::getline(csv, line);) lines.push_back(line);

  // The title rows end in five commas for columns B to F. Amounts are quoted because their
  // thousands separators are commas. Dates appear as dd/mm/yyyy, and empty cells as "—".
  const std::vector<std::string> expected = {
      "Encaissements,,,,,",
      "Paiements comptabilisés pour l’année sélectionnée,,,,,",
      "Complexe scolaire Les Cocotiers · 2026-2027,,,,,",
      "Export du 31 mars 2027 à 14:05 · 3 ligne(s) · Recherche : bello · Classe : 6e A,,,,,",
      "Élève,Montant,Reçus,Date,État,Note",
      "BELLO Aïcha,\"150,000 F\",\"1,234\",12/03/2027,Comptabilisé,premier mot",
      "DOSSOU Mɔ̀ɖɛ,\"2,500 F\",—,—,Annulé,—",
      "KÉKÉ Ɖɔ̀kpɔ̀,\"75,000 F\",3,01/10/2026,Comptabilisé,réglé en espèces",
  };
  EXPECT_EQ(lines, expected);
}

}  // namespace styled_workbook_test
}  // namespace vantrel
