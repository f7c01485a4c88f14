// The student import template read back as other programs read it: its parts unzipped, the
// sheets' XML read (names and order, labels, looks, widths, row height, texts), the document
// properties, then the first sheet opened by LibreOffice and saved as CSV.

#include "output/student_import_template.h"

#include <gtest/gtest.h>
#include <time.h>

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
namespace student_import_template_test {

namespace fs = std::filesystem;
using namespace std::chrono;

// Every workbook in these tests is dated with this one moment. DocumentProperties reads its hour
// and minute back from the file.
const ExportMoment kMoment{sys_days{2027y / March / 31}, 14, 5};

// The template as its XML says it.
class Template {
 public:
  // The archive's parts are kept as text keyed by part path. The workbook, the styles and the
  // shared strings are parsed at once. Sheet n, counted from 1 in workbook order, is assumed to be
  // the part sheetN.xml. A part that is missing or does not parse throws, so a malformed file
  // fails the whole suite.
  explicit Template(const fs::path& file) : parts_(unzippedForTest(file)) {
    load(workbook_, "xl/workbook.xml");
    load(styles_, "xl/styles.xml");
    pugi::xml_document strings;
    load(strings, "xl/sharedStrings.xml");
    for (const auto& item : strings.child("sst").children("si")) {
      // Only a direct <t> of each item is read, so the table index matches the number stored in an
      // "s" cell.
      sharedStrings_.push_back(item.child("t").text().get());
    }
    for (const auto& sheet : workbook_.child("workbook").child("sheets").children("sheet")) {
      sheetNames.push_back(sheet.attribute("name").value());
    }
    sheets_.resize(sheetNames.size());
    for (size_t i = 0; i < sheetNames.size(); ++i) {
      load(sheets_[i], "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml");
    }
  }

  std::vector<std::string> sheetNames;

  pugi::xml_node worksheet(size_t sheet) const { return sheets_.at(sheet).child("worksheet"); }

  // Returns a null node when no row holds the reference. pugixml reads a null node's values as
  // empty, so text() gives "" and storedAsText() gives false.
  pugi::xml_node cell(size_t sheet, const std::string& ref) const {
    for (const auto& row : worksheet(sheet).child("sheetData").children("row")) {
      if (pugi::xml_node c = row.find_child_by_attribute("c", "r", ref.c_str())) return c;
    }
    return {};
  }

  // A cell's text ("" for no cell), and whether it is stored as text.
  std::string text(size_t sheet, const std::string& ref) const {
    const pugi::xml_node c = cell(sheet, ref);
    // Cells not typed "s" give their stored value as written, for example a number's digits.
    if (std::string(c.attribute("t").value()) != "s") return c.child("v").text().get();
    // The cell's value is an index into the shared strings; at() throws on an index past the
    // table.
    return sharedStrings_.at(c.child("v").text().as_uint());
  }
  bool storedAsText(size_t sheet, const std::string& ref) const {
    return std::string(cell(sheet, ref).attribute("t").value()) == "s";
  }

  // The texts of column A from row 1 down to the last written row.
  std::vector<std::string> firstColumn(size_t sheet) const {
    std::vector<std::string> texts;
    for (const auto& row : worksheet(sheet).child("sheetData").children("row")) {
      const size_t number = row.attribute("r").as_uint();
      texts.resize(number);
      texts[number - 1] = text(sheet, "A" + std::to_string(number));
    }
    return texts;
  }

  // The look of a cell in one line: weight, font colour, fill, alignment, wrapping.
  std::string look(size_t sheet, const std::string& ref) const {
    const pugi::xml_node styleSheet = styles_.child("styleSheet");
    const pugi::xml_node xf =
        nthChildForTest(styleSheet.child("cellXfs"), cell(sheet, ref).attribute("s").as_uint());
    const pugi::xml_node font =
        nthChildForTest(styleSheet.child("fonts"), xf.attribute("fontId").as_uint());
    const pugi::xml_node pattern =
        nthChildForTest(styleSheet.child("fills"), xf.attribute("fillId").as_uint())
            .child("patternFill");
    const pugi::xml_node alignment = xf.child("alignment");
    std::ostringstream out;
    out << (font.child("b") ? "bold " : "") << font.child("color").attribute("rgb").value();
    if (std::string(pattern.attribute("patternType").value()) == "solid") {
      out << " on " << pattern.child("fgColor").attribute("rgb").value();
    }
    out << " " << alignment.attribute("vertical").value()
        << (alignment.attribute("wrapText").as_bool() ? " wrapped" : "");
    return out.str();
  }

  // A column's width as a person reads it: the file adds the cell padding of 5 pixels of 7.
  double columnWidth(size_t sheet, int column) const {
    for (const auto& col : worksheet(sheet).child("cols").children("col")) {
      if (col.attribute("min").as_int() <= column && column <= col.attribute("max").as_int()) {
        return col.attribute("width").as_double() - 5.0 / 7.0;
      }
    }
    return -1;
  }

  // pugixml matches prefixed names as plain text, so "//dc:title" finds the element as long as the
  // part uses that prefix. When nothing matches, the result is "".
  std::string documentProperty(const std::string& part, const char* path) const {
    pugi::xml_document document;
    load(document, part);
    return document.select_node(path).node().text().get();
  }

 private:
  void load(pugi::xml_document& document, const std::string& part) const {
    // The parse result converts to false when the XML is malformed.
    if (!document.load_string(parts_.at(part).c_str())) throw std::runtime_error("bad " + part);
  }

  std::map<std::string, std::string> parts_;
  pugi::xml_document workbook_;
  pugi::xml_document styles_;
  std::vector<pugi::xml_document> sheets_;
  std::vector<std::string> sharedStrings_;
};

// Only single letters, so indexes 0 to 25 work. Index 11 gives "L", the twelfth column.
std::string columnLetter(size_t index) {
  return std::string(1, static_cast<char>('A' + index));
}

// The school form used by the shared fixture and as the base of the other tests.
StudentImportTemplate cocotiers() {
  return {"Complexe scolaire Les Cocotiers", "2026-2027", {"6ème A", "5ème", "4ème", "Tle D"}};
}

class StudentImportTemplateTest : public ::testing::Test {
 protected:
  // The workbook is written and parsed once, and every TEST_F reads the same Template. The
  // pointers are static because the suite hooks are static.
  static void SetUpTestSuite() {
    folder = new TemporaryFolderForTest("import-template");
    writeStudentImportTemplate(cocotiers(), kMoment,
                               folder->path() / kStudentImportTemplateFileName);
    written = new Template(folder->path() / kStudentImportTemplateFileName);
  }
  static void TearDownTestSuite() {
    // The parsed template goes first, then the folder with its files.
    delete written;
    delete folder;
  }
  static inline TemporaryFolderForTest* folder = nullptr;
  static inline Template* written = nullptr;
};

TEST_F(StudentImportTemplateTest, PupilsSheetHeaderRow) {
  const Template& book = *written;
  EXPECT_EQ(book.sheetNames, (std::vector<std::string>{"Élèves", "Classes", "Consignes"}));
  // The first row element of sheetData is taken to be row 1, the header.
  EXPECT_EQ(book.worksheet(0).child("sheetData").child("row").attribute("ht").as_double(), 30);

  const std::string required = "bold FFFFFFFF on FF0C558D center wrapped";
  const std::string optional = "bold FFFFFFFF on FF116466 center wrapped";
  // {label, look, width}
  const std::vector<std::tuple<std::string, std::string, double>> columns = {
      {"Nom", required, 20},
      {"Prénom(s)", required, 24},
      {"Sexe (M/F)", optional, 11},
      {"Date de naissance (JJ/MM/AAAA)", optional, 26},
      {"Lieu de naissance", optional, 20},
      {"Matricule", optional, 14},
      {"Classe", required, 14},
      {"Type (Nouveau/Ancien)", optional, 20},
      {"Nom du responsable", optional, 22},
      {"Prénom du responsable", optional, 22},
      {"Lien (Père/Mère/Tuteur)", optional, 22},
      {"Téléphone du responsable", optional, 24},
  };
  // Fatal, so the indexing of studentImportColumns() below stays in range.
  ASSERT_EQ(studentImportColumns().size(), columns.size());
  for (size_t index = 0; index < columns.size(); ++index) {
    const auto& [label, look, width] = columns[index];
    const std::string ref = columnLetter(index) + "1";
    EXPECT_EQ(book.text(0, ref), label) << ref;
    EXPECT_EQ(studentImportColumns()[index].label, label) << ref;
    EXPECT_EQ(book.look(0, ref), look) << ref;
    // The tolerance absorbs the rounding of the stored width.
    EXPECT_NEAR(book.columnWidth(0, int(index) + 1), width, 0.15) << ref;
  }
  EXPECT_EQ(book.text(0, "A4"), "") << "two example rows only";
}

TEST_F(StudentImportTemplateTest, ExampleRowsAFormerAndANewPupil) {
  const Template& book = *written;
  // {cell, text}; "*" for any text that is not empty
  const std::vector<std::pair<std::string, std::string>> cells = {
      {"A2", "*"},    {"B2", "*"},       {"C2", "M"}, {"E2", "*"},    {"F2", "*"},
      {"G2", "4ème"}, {"H2", "Ancien"},  {"I2", "*"}, {"K2", "Père"}, {"L2", "*"},
      {"A3", "*"},    {"B3", "*"},       {"C3", "F"}, {"E3", "*"},    {"F3", ""},
      {"G3", "5ème"}, {"H3", "Nouveau"}, {"I3", "*"}, {"K3", "Mère"}, {"L3", "*"},
  };
  for (const auto& [ref, text] : cells) {
    if (text == "*") {
      EXPECT_NE(book.text(0, ref), "") << ref;
    } else {
      EXPECT_EQ(book.text(0, ref), text) << ref;
    }
  }
  // The dates must be stored as text so that readers keep the typed form. The 10-character check
  // requires two-digit days and months, since strptime alone would also accept a one-digit day,
  // giving 9 characters.
  for (const std::string ref : {"D2", "D3"}) {
    EXPECT_TRUE(book.storedAsText(0, ref)) << ref << " is a date cell";
    const std::string date = book.text(0, ref);
    std::tm parsed{};
    const char* end = strptime(date.c_str(), "%d/%m/%Y", &parsed);
    EXPECT_TRUE(date.size() == 10 && end != nullptr && *end == '\0') << ref << ": " << date;
  }
}

// Runs outside the fixture: it writes its own workbook once with the four classes and once with
// none, and reads sheet 1, "Classes".
TEST(StudentImportTemplate, ClassesSheetListsTheClassesOrSaysThereIsNone) {
  const std::string heading = "Classes actives · copiez le libellé exact dans la colonne Classe";
  // {class names given, column A of the sheet}
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
      {{"6ème A", "5ème", "4ème", "Tle D"}, {heading, "6ème A", "5ème", "4ème", "Tle D"}},
      {{}, {heading, "Aucune classe active\u00a0: créez d’abord vos classes dans Administration."}},
  };
  TemporaryFolderForTest folder("import-template-classes");
  for (const auto& [names, column] : cases) {
    StudentImportTemplate form = cocotiers();
    form.classNames = names;
    // Both cases write to the same path, so the second write replaces the first file.
    const fs::path file = folder.path() / "canevas.xlsx";
    writeStudentImportTemplate(form, kMoment, file);
    const Template book(file);
    EXPECT_EQ(book.firstColumn(1), column) << names.size() << " class(es)";
    // Column A is 60 wide whether or not there are classes.
    EXPECT_NEAR(book.columnWidth(1, 1), 60, 0.15);
  }
}

TEST_F(StudentImportTemplateTest, InstructionsSheet) {
  const Template& book = *written;
  const std::vector<std::string> lines = {
      "Canevas d’import des élèves · Complexe scolaire Les Cocotiers · 2026-2027",
      "",
      "1. Remplissez la feuille «\u00a0Élèves\u00a0», une ligne par élève. Supprimez les deux "
      "lignes d’exemple.",
      "2. Les colonnes en bleu foncé sont obligatoires\u00a0: Nom, Prénom(s), Classe.",
      "3. La colonne Classe doit reprendre exactement un libellé de la feuille "
      "«\u00a0Classes\u00a0».",
      "4. Sexe\u00a0: M ou F. Date de naissance\u00a0: JJ/MM/AAAA. Type\u00a0: Nouveau "
      "(inscription) "
      "ou Ancien (réinscription).",
      "5. Le responsable est facultatif\u00a0; s’il est indiqué, son nom est requis.",
      "6. Enregistrez le fichier en .xlsx puis importez-le depuis Administration › Élèves › "
      "Importer des élèves.",
      "7. Un aperçu signale les lignes à corriger avant toute création. Les lignes valides sont "
      "importées, les autres ignorées.",
  };
  // Sheet 2 is "Consignes". The blank second line is the empty entry in the list.
  EXPECT_EQ(book.firstColumn(2), lines);
  EXPECT_NEAR(book.columnWidth(2, 1), 110, 0.15);
}

TEST_F(StudentImportTemplateTest, DocumentProperties) {
  const Template& book = *written;
  EXPECT_EQ(book.documentProperty("docProps/core.xml", "//dc:title"), "Canevas import élèves");
  EXPECT_EQ(book.documentProperty("docProps/core.xml", "//dc:creator"), "Tembra School Vantrel");
  EXPECT_EQ(book.documentProperty("docProps/app.xml", "//Company"),
            "Complexe scolaire Les Cocotiers");
  // The file is dated the moment given, read on this machine's clock.
  const std::string created = book.documentProperty("docProps/core.xml", "//dcterms:created");
  // The file stores creation in UTC with a Z suffix. timegm turns it into an instant and
  // localtime_r turns that into this machine's local time, so the check holds in any time zone
  // only if the writer read the moment as local time.
  std::tm utc{};
  ASSERT_NE(strptime(created.c_str(), "%Y-%m-%dT%H:%M:%SZ", &utc), nullptr) << created;
  const std::time_t instant = timegm(&utc);
  std::tm local{};
  localtime_r(&instant, &local);
  EXPECT_EQ(std::vector<int>({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                              local.tm_min}),
            std::vector<int>({2027, 3, 31, 14, 5}))
      << created;
}

TEST(StudentImportTemplate, UnwritableFolderLeavesNothing) {
  TemporaryFolderForTest folder("import-template-refused");
  try {
    // The parent folder "absent" does not exist, so the write must throw. ADD_FAILURE reports a
    // write that returned normally.
    writeStudentImportTemplate(cocotiers(), kMoment, folder.path() / "absent" / "canevas.xlsx");
    ADD_FAILURE() << "written";
  } catch (const OutputError& error) {
    EXPECT_STREQ(
        error.what(),
        "Le classeur n’a pas pu être écrit\u00a0: le dossier de destination n’existe pas.");
  }
  // No temporary file may remain after the failure.
  EXPECT_TRUE(folder.entries().empty());
}

// LibreOffice, headless, opens the template and saves its first sheet as CSV: the labels and
// the example dates are what a person sees.
TEST_F(StudentImportTemplateTest, LibreOfficeReadsThePupilsSheet) {
  // A missing LibreOffice fails the test instead of skipping it.
  ASSERT_EQ(std::system("command -v libreoffice > /dev/null"), 0)
      << "libreoffice is missing (Debian package libreoffice-calc-nogui)";
  const fs::path out = folder->path() / "csv";
  const fs::path profile = folder->path() / "profile";
  // The command runs inside the fixture's folder so that the input name is relative.
  // -env:UserInstallation gives LibreOffice its own profile under that folder, and timeout stops a
  // hung conversion after 180 seconds.
  const std::string command =
      "cd '" + folder->path().string() + "' && LC_ALL=C.UTF-8 timeout 180 libreoffice " +
      "-env:UserInstallation=file://" + profile.string() +
      " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,"
      "true' --outdir '" +
      out.string() + "' " + kStudentImportTemplateFileName + " > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  // The CSV takes the input's name with a .csv extension.
  std::ifstream csv(out / "Canevas_import_eleves.csv");
  ASSERT_TRUE(csv) << "LibreOffice wrote no CSV";
  std::vector<std::string> lines;
  for (std::string line; std::getline(csv, line);) lines.push_back(line);
  // Three lines are expected: the labels and the two example rows, with no cell holding a line
  // break.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0],
            "Nom,Prénom(s),Sexe (M/F),Date de naissance (JJ/MM/AAAA),Lieu de naissance,Matricule,"
            "Classe,Type (Nouveau/Ancien),Nom du responsable,Prénom du responsable,"
            "Lien (Père/Mère/Tuteur),Téléphone du responsable");
  // The date text from the XML must appear unchanged as an inner field, which shows that
  // LibreOffice kept it as typed rather than turning it into a number.
  EXPECT_NE(lines[1].find("," + written->text(0, "D2") + ","), std::string::npos) << lines[1];
}

}  // namespace student_import_template_test
}  // namespace vantrel
