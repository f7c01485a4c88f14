// The PDF table read back by poppler, as a person's reader sees it: page count and size
// (pdfinfo), the texts in reading order (pdftotext -layout), where each word stands on the page
// (pdftotext -bbox) and the fonts embedded (pdffonts).

#include "output/table_pdf.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "testing/temporary_folder.h"

namespace vantrel {
namespace table_pdf_test {

namespace fs = std::filesystem;
using namespace std::chrono;

// 72 points to the inch over 25.4 mm to the inch, about 2.835 points per millimetre. A 12 mm
// margin is therefore about 34.0 points, and A4's 210 mm width is 595.3 points.
constexpr double kPointsPerMillimetre = 72.0 / 25.4;

// A folder of the test's own, removed at the end.
struct Folder : TemporaryFolderForTest {
  // Each test names its folder, for example "table-pdf-format", so tests do not write into one
  // another's folders.
  explicit Folder(const std::string& name) : TemporaryFolderForTest("table-pdf-" + name) {}
};

// The standard output of a poppler tool run on `file` (pdftotext is told to write there); the
// tools come with scripts/setup.
std::string poppler(const std::string& tool, const std::string& arguments, const fs::path& file) {
  // `command -v` exits non-zero when the tool is not on the PATH. Checking first gives an error
  // that names the missing package, instead of a bare pclose failure further down.
  if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0) {
    throw std::runtime_error(tool + " is missing: install poppler-utils (scripts/setup)");
  }
  // The command is the tool, its arguments and the quoted path, for example "pdfinfo
  // '/tmp/x.pdf'". pdftotext alone gets a trailing "-" so that it writes to standard output
  // instead of a .txt file.
  const std::string command =
      tool + " " + arguments + " '" + file.string() + "'" + (tool == "pdftotext" ? " -" : "");
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string output;
  char buffer[4096];
  size_t read;
  while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, read);
  // pclose gives the tool's exit status. The tool's error output is not captured, so it appears in
  // the test's own output.
  if (pclose(pipe) != 0) throw std::runtime_error(command + " failed (its messages above)");
  return output;
}

// Page 0 means the whole document. A positive page sets both -f and -l to that page, so only that
// page's text comes back.
std::string pdfText(const fs::path& file, int page = 0) {
  const std::string pages =
      page > 0 ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
  std::string text = poppler("pdftotext", "-layout -enc UTF-8" + pages, file);
  // Some poppler versions write a no-break space as a blank: compare with blanks only.
  for (size_t at = text.find("\u00a0"); at != std::string::npos; at = text.find("\u00a0", at)) {
    // U+00A0 takes two bytes in UTF-8, so both are replaced by one blank. The search resumes at
    // `at`, which now holds that blank.
    text.replace(at, 2, " ");
  }
  return text;
}

// Fields stay 0 when pdfinfo's output does not match. A broken file then fails the EXPECTs instead
// of throwing.
struct PageInfo {
  int pages = 0;
  double width = 0;  // points
  double height = 0;
};

PageInfo pageInfo(const fs::path& file) {
  const std::string info = poppler("pdfinfo", "", file);
  PageInfo result;
  std::smatch match;
  if (std::regex_search(info, match, std::regex(R"(Pages:\s+(\d+))"))) {
    result.pages = std::stoi(match[1]);
  }
  // Only the one "Page size" line pdfinfo prints is read, in points, for example "595.28 x 841.89
  // pts".
  if (std::regex_search(info, match, std::regex(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)"))) {
    result.width = std::stod(match[1]);
    result.height = std::stod(match[2]);
  }
  return result;
}

// A word of the page and its box, in points from the top left corner.
struct Word {
  int page;
  double xMin, yMin, xMax, yMax;
  std::string text;
};

// Returns each word of every page, with its page counted from 1 in the order of the "<page " tags.
std::vector<Word> pdfWords(const fs::path& file) {
  const std::string html = poppler("pdftotext", "-bbox -enc UTF-8", file);
  std::vector<Word> words;
  // The first alternative matches a page tag and leaves every group empty. The second matches a
  // word, capturing its four coordinates and its text.
  const std::regex pattern(
      R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">)re"
      R"re(([^<]*)</word>)re");
  int page = 0;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), pattern);
       it != std::sregex_iterator(); ++it) {
    const std::smatch& match = *it;
    // A word match always has at least one character in group 1 ([\d.]+), so an empty group 1 can
    // only be a page tag.
    if (match[1].length() == 0) {
      ++page;
      continue;
    }
    words.push_back({page, std::stod(match[1]), std::stod(match[2]), std::stod(match[3]),
                     std::stod(match[4]), match[5]});
  }
  return words;
}

// The first page drawn at 144 dots per inch, as its reader shows it.
class PageImage {
 public:
  // 144 dots per inch over 72 points per inch gives 2 dots per point. This must stay equal to the
  // -r value below.
  static constexpr double kDotsPerPoint = 2;

  explicit PageImage(const fs::path& file)
      : ppm_(poppler("pdftoppm", "-r 144 -f 1 -l 1 -aa no -aaVector no", file)) {
    std::istringstream header(ppm_);
    std::string magic;
    int depth = 0;
    // The P6 header is the magic word, the width, the height and the largest channel value.
    header >> magic >> width_ >> height_ >> depth;
    // A largest value of 255 means one byte per channel, which colourAt relies on.
    if (magic != "P6" || depth != 255) throw std::runtime_error("pdftoppm: not a PPM image");
    // After the largest value, tellg stands on the single whitespace byte that ends the header.
    // The +1 skips it, so pixels_ is the offset of the first pixel byte.
    pixels_ = static_cast<size_t>(header.tellg()) + 1;
  }

  // The colour at a point given in points from the top left corner, as "r,g,b".
  std::string colourAt(double x, double y) const {
    // Points are truncated to pixels. For example, x = 34.0 points is column 68 and y = 68.0
    // points is row 136.
    const int column = static_cast<int>(x * kDotsPerPoint);
    const int row = static_cast<int>(y * kDotsPerPoint);
    // Gives a readable mismatch instead of reading outside the image.
    if (column < 0 || row < 0 || column >= width_ || row >= height_) return "outside";
    // Pixels are stored row by row, three bytes each (red, green, blue).
    const size_t at = pixels_ + 3 * (static_cast<size_t>(row) * width_ + column);
    // The cast makes bytes above 127 print as 128 to 255 rather than as negative chars.
    return std::to_string(static_cast<unsigned char>(ppm_[at])) + "," +
           std::to_string(static_cast<unsigned char>(ppm_[at + 1])) + "," +
           std::to_string(static_cast<unsigned char>(ppm_[at + 2]));
  }

 private:
  std::string ppm_;
  int width_ = 0;
  int height_ = 0;
  size_t pixels_ = 0;
};

// Matches whole words exactly. Callers use the size of the result as the word's number of
// occurrences.
std::vector<Word> wordsNamed(const std::vector<Word>& words, const std::string& text) {
  std::vector<Word> found;
  for (const Word& word : words) {
    if (word.text == text) found.push_back(word);
  }
  return found;
}

// The search restarts one byte after each hit, so overlapping hits count: "aa" occurs twice in
// "aaa".
size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The texts test expects this date and time to print as "31 mars 2027 à 14:05".
const ExportMoment kMoment{sys_days{2027y / March / 31}, 14, 5};

// Cell "L<r>C<c>" names its row and column, so one word finds one cell. The columns have the
// default type, and a count of 0 gives a dataset the writer refuses.
ExportDataset datasetWithColumns(size_t count, size_t rows) {
  ExportDataset dataset;
  dataset.title = "Liste des élèves";
  dataset.schoolName = "Complexe scolaire Les Palmiers";
  dataset.yearName = "2026-2027";
  for (size_t c = 0; c < count; ++c)
    dataset.columns.push_back({"Colonne " + std::to_string(c + 1)});
  for (size_t r = 0; r < rows; ++r) {
    std::vector<ExportCell> row;
    for (size_t c = 0; c < count; ++c) {
      row.push_back("L" + std::to_string(r + 1) + "C" + std::to_string(c + 1));
    }
    dataset.rows.push_back(row);
  }
  return dataset;
}

TEST(TablePdf, PageFormatAndBodySizeFollowTheNumberOfColumns) {
  Folder folder("format");
  struct Case {
    size_t columns;
    size_t rows;
    double width, height;  // points
    double bodyPoints;
  };
  // Pages are 210×297 mm (595.3×841.9 points) for A4 and 420×297 mm for A3. These cases expect A4
  // portrait up to 5 columns, A4 landscape from 6 to 10, and A3 landscape at 11, with a smaller
  // body size at each step.
  const std::vector<Case> cases = {
      {3, 4, 595.3, 841.9, 7.8},    // A4 portrait
      {5, 0, 595.3, 841.9, 0},      // no row: the head alone
      {6, 4, 841.9, 595.3, 7.1},    // A4 landscape
      {10, 4, 841.9, 595.3, 7.1},   // A4 landscape
      {11, 4, 1190.6, 841.9, 6.2},  // A3 landscape
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " columns, " + std::to_string(c.rows) + " rows");
    const fs::path file = folder.path() / ("table-" + std::to_string(c.columns) + ".pdf");
    writeTablePdf(datasetWithColumns(c.columns, c.rows), kMoment, file);
    const PageInfo info = pageInfo(file);
    EXPECT_EQ(info.pages, 1);
    EXPECT_NEAR(info.width, c.width, 0.5);
    EXPECT_NEAR(info.height, c.height, 0.5);
    const auto words = pdfWords(file);
    // "Colonne" and its number are separate words, so the head's cells count once each.
    EXPECT_EQ(wordsNamed(words, "Colonne").size(), c.columns);
    const auto cell = wordsNamed(words, "L1C1");
    // Asserted before cell[0] is read below. With no row, no L1C1 word can exist.
    ASSERT_EQ(cell.size(), c.rows > 0 ? 1u : 0u);
    // A word's box is the font's ascent and descent: 1.117 times its size in Liberation Sans.
    if (c.rows > 0) {
      // For example, a box 8.71 points high gives 8.71 / 1.117 = 7.8, the portrait body size.
      EXPECT_NEAR((cell[0].yMax - cell[0].yMin) / 1.117, c.bodyPoints, 0.05);
    }
  }
}

ExportDataset pupilsDataset() {
  ExportDataset dataset;
  dataset.title = "État des paiements";
  dataset.schoolName = "Complexe scolaire Ɖokɔ de Cotonou";
  dataset.yearName = "2026-2027";
  // The blank filter is expected to vanish: the printed line is "Classe 6e A · Soldés".
  dataset.filters = {"Classe 6e A", "  ", "Soldés"};
  dataset.columns = {{"Élève"},
                     {"Montant payé", ColumnType::kMoney},
                     {"Reçus", ColumnType::kNumber},
                     {"Échéance", ColumnType::kDate},
                     {"Statut", ColumnType::kStatus}};
  // Each row has one value per column. The empty (monostate) date is expected as "—", and the
  // empty status as nothing. Money 150000 is expected as "150.000 F", and number 1234 as "1.234".
  dataset.rows = {
      {"HOUNKPÈ Ɖossou", 150000.0, 1234.0, sys_days{2027y / March / 12}, "Soldé"},
      {"AHOLOU Dɛdjí", 2500.0, 3.0, std::monostate{}, "En retard"},
      {"SOSSA Mahugnɔ̀n", 0.0, 7.0, sys_days{2027y / April / 2}, "Soldé"},
      {"ZINSOU Anaïs Noëlle", 1234567.0, 48.0, std::monostate{}, ""},
  };
  return dataset;
}

TEST(TablePdf, PrintsTheHeaderAndEveryCellAsSearchableText) {
  Folder folder("texts");
  const fs::path file = folder.path() / "paiements.pdf";
  writeTablePdf(pupilsDataset(), kMoment, file);
  const std::string text = pdfText(file);
  for (const std::string expected : {
           "RÉPUBLIQUE DU BÉNIN",
           "COMPLEXE SCOLAIRE ƉOKƆ DE COTONOU",
           "ANNÉE SCOLAIRE 2026-2027",
           "ÉTAT DES PAIEMENTS",
           "Liste détaillée",
           "Établi le 31 mars 2027 à 14:05 · 4 ligne(s)",
           "Filtres : Classe 6e A · Soldés",
           "Élève",
           "Montant payé",
           "HOUNKPÈ Ɖossou",
           "AHOLOU Dɛdjí",
           "SOSSA Mahugnɔ̀n",
           "ZINSOU Anaïs Noëlle",
           "150.000 F",
           "1.234.567 F",
           "1.234",
           "12 mars 2027",
           "—",
           "Document établi par l’établissement avec Tembra School Vantrel",
           "Page 1",
       }) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
  // One line per pupil: the cells of a row side by side, in the columns' order.
  EXPECT_TRUE(std::regex_search(text, std::regex("HOUNKPÈ Ɖossou +150\\.000 F +1\\.234 +12 mars "
                                                 "2027 +Soldé")))
      << text;

  // Only the shipped family, embedded (as a subset), whatever the machine has installed.
  const std::string fonts = poppler("pdffonts", "", file);
  std::set<std::string> families;
  // A six-capital tag and "+" mark a subset font in a PDF font name. The three "yes" are pdffonts'
  // emb, sub and uni columns.
  const std::regex fontLine(R"(^[A-Z]{6}\+(\S+)\s.*\byes\s+yes\s+yes\b)");
  std::istringstream lines(fonts);
  size_t listed = 0;
  for (std::string line; std::getline(lines, line);) {
    // Skips pdffonts' heading line, its dashed rule and blank lines.
    if (line.rfind("name", 0) == 0 || line.rfind("----", 0) == 0 || line.empty()) continue;
    ++listed;
    std::smatch match;
    // A font line that is not embedded, subset and mapped stops the test here.
    ASSERT_TRUE(std::regex_search(line, match, fontLine)) << "not embedded: " << line;
    families.insert(match[1]);
  }
  EXPECT_GT(listed, 0u) << fonts;
  // Exactly these two families: nothing italic is drawn here, and no font from the machine is
  // used.
  EXPECT_EQ(families, (std::set<std::string>{"LiberationSans", "LiberationSans-Bold"})) << fonts;
}

TEST(TablePdf, PlacesTheHeaderAndTheCellsOnThePage) {
  Folder folder("places");
  ExportDataset dataset = pupilsDataset();
  // A long remark wraps within its column instead of running off the page.
  dataset.columns.push_back({"Observation"});
  const std::string remark =
      "Parent rencontré le lundi matin au sujet du reliquat de la scolarité du deuxième "
      "trimestre, engagement de solder avant la composition, rappel envoyé par message au tuteur "
      "et copie remise au surveillant général de la section";
  for (size_t r = 0; r < dataset.rows.size(); ++r) {
    // Only the second row carries the long remark. The others get a one-word cell.
    dataset.rows[r].push_back(r == 1 ? ExportCell(remark) : ExportCell("RAS"));
  }
  const fs::path file = folder.path() / "places.pdf";
  writeTablePdf(dataset, kMoment, file);
  const PageInfo info = pageInfo(file);
  ASSERT_NEAR(info.width, 841.9, 0.5);  // 6 columns: landscape
  const double mm = kPointsPerMillimetre;
  const std::vector<Word> words = pdfWords(file);

  // Left-aligned at 12 mm: the title; right-aligned at W - 12 mm: the filters; the footer's
  // page number at W - 10 mm.
  const auto title = wordsNamed(words, "ÉTAT");
  ASSERT_EQ(title.size(), 1u);
  // 12 mm is about 34.0 points, with 1.5 points of tolerance.
  EXPECT_NEAR(title[0].xMin, 12 * mm, 1.5);
  const auto lastFilter = wordsNamed(words, "Soldés");
  ASSERT_EQ(lastFilter.size(), 1u);
  EXPECT_NEAR(lastFilter[0].xMax, info.width - 12 * mm, 1.0);
  // The word after "Page" in output order is the page number. The assert makes sure that word
  // exists before page[1] is read.
  const auto page = std::find_if(words.begin(), words.end(),
                                 [](const Word& word) { return word.text == "Page"; });
  ASSERT_TRUE(page != words.end() && page + 1 != words.end());
  EXPECT_EQ(page[1].text, "1");
  // W − 10 mm is 841.9 − 28.3 = 813.6 points.
  EXPECT_NEAR(page[1].xMax, info.width - 10 * mm, 1.0);

  // Money and numbers right-aligned: each column's values end at one x.
  for (const std::vector<std::string>& column :
       {std::vector<std::string>{"150.000", "2.500", "0", "1.234.567"},
        std::vector<std::string>{"1.234", "3", "7", "48"}}) {
    std::vector<double> ends;
    for (const std::string& value : column) {
      for (const Word& word : wordsNamed(words, value)) {
        // Only words lower than 47 mm from the top are kept, where the test takes the table to
        // start. The "F" is a separate word, so money values match as bare digits.
        if (word.yMin > 47 * mm) ends.push_back(word.xMax);
      }
    }
    ASSERT_EQ(ends.size(), column.size()) << column.front();
    // Every end must lie within 0.5 point of the first, which is what right alignment means here.
    for (double end : ends) EXPECT_NEAR(end, ends.front(), 0.5) << column.front();
  }
  // The remark wraps over several lines, all within the margins.
  std::set<double> lines;
  // Words spread along the remark, each expected once. Their rounded tops give the set of distinct
  // lines.
  for (const std::string piece : {"Parent", "reliquat", "composition,", "surveillant", "section"}) {
    const auto found = wordsNamed(words, piece);
    ASSERT_EQ(found.size(), 1u) << piece;
    lines.insert(std::round(found[0].yMin));
  }
  EXPECT_GE(lines.size(), 2u);
  // Checks every word of the page, the header and footer included, against the 10 mm margins.
  for (const Word& word : words) {
    EXPECT_GE(word.xMin, 10 * mm - 0.5) << word.text;
    EXPECT_LE(word.xMax, info.width - 10 * mm + 0.5) << word.text;
  }
}

TEST(TablePdf, MoneyColumnKeepsItsWidthBesideALongText) {
  Folder folder("money");
  ExportDataset dataset = datasetWithColumns(0, 0);
  // Two columns, so A4 portrait, 210 mm wide.
  dataset.columns = {{"Motif"}, {"Dû", ColumnType::kMoney}};
  std::string reason;
  // Forty words, "reliquat0 " to "reliquat39 ", far wider than the page.
  for (int i = 0; i < 40; ++i) reason += "reliquat" + std::to_string(i) + " ";
  dataset.rows = {{reason, 0.0}};
  const fs::path file = folder.path() / "money.pdf";
  writeTablePdf(dataset, kMoment, file);
  const double mm = kPointsPerMillimetre;
  const double width = pageInfo(file).width / mm;
  const std::vector<Word> words = pdfWords(file);
  // The text column ends 23 mm before the table's right edge, less its padding of 2.5 mm.
  double reasonEnd = 0;
  for (const Word& word : words) {
    if (word.text.rfind("reliquat", 0) == 0) reasonEnd = std::max(reasonEnd, word.xMax);
  }
  // On A4 portrait this is 210 − 10 − 23 − 2.5 = 174.5 mm, about 494.6 points. The lower bound, 15
  // mm less, shows the text column fills most of its room.
  EXPECT_LE(reasonEnd, (width - 10 - 23 - 2.5) * mm + 0.5);
  EXPECT_GE(reasonEnd, (width - 10 - 23 - 2.5 - 15) * mm);
  const auto currency = wordsNamed(words, "F");
  ASSERT_EQ(currency.size(), 1u);
  // The amount 0 gives the only "F" on the page. It must end at 197.5 mm, about 559.8 points.
  EXPECT_NEAR(currency[0].xMax, (width - 10 - 2.5) * mm, 0.5);
}

TEST(TablePdf, PaintsTheRuleTheHeadAndEveryOtherRow) {
  Folder folder("colours");
  const fs::path file = folder.path() / "colours.pdf";
  writeTablePdf(datasetWithColumns(3, 4), kMoment, file);
  const double mm = kPointsPerMillimetre;
  const PageImage image(file);
  const std::vector<Word> words = pdfWords(file);
  // Inside a cell's padding, left of its (first) text: the cell's fill.
  const auto fillBeside = [&](const std::string& text) -> std::string {
    const auto found = wordsNamed(words, text);
    if (found.empty()) return "no " + text;
    return image.colourAt(found[0].xMin - 1 * mm, (found[0].yMin + found[0].yMax) / 2);
  };
  // Rows 1 and 3 are expected in one fill and rows 2 and 4 in the other, so the alternation starts
  // with row 1.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Colonne", "232,241,248"},  // the head
      {"L1C1", "255,255,255"},    {"L2C1", "247,250,250"},
      {"L3C2", "255,255,255"},    {"L4C3", "247,250,250"},
  };
  for (const auto& [text, colour] : cases) EXPECT_EQ(fillBeside(text), colour) << text;
  // The rule under the school's name, 0.6 mm thick at 24 mm.
  EXPECT_EQ(image.colourAt(105 * mm, 24 * mm), "12,85,141");
}

TEST(TablePdf, LongHeaderTextsKeepToTheirRoom) {
  Folder folder("header");
  ExportDataset dataset = datasetWithColumns(3, 2);
  dataset.schoolName =
      "Complexe scolaire privé laïc bilingue Saint-Michel de Godomey-Togoudo, Abomey-Calavi, "
      "département de l’Atlantique, République du Bénin";
  for (int i = 1; i <= 30; ++i) dataset.filters.push_back("Filtre numéro " + std::to_string(i));
  const fs::path file = folder.path() / "header.pdf";
  writeTablePdf(dataset, kMoment, file);
  const double mm = kPointsPerMillimetre;
  // Taken as A4 portrait without reading pdfinfo, as the format test fixes for 3 columns.
  const double width = 210 * mm;  // 3 columns: A4 portrait
  const std::vector<Word> words = pdfWords(file);

  // The school's name on one line, at most W - 24 wide, shrunk or cut with an ellipsis.
  const auto first = wordsNamed(words, "COMPLEXE");
  ASSERT_EQ(first.size(), 1u);
  for (const Word& word : words) {
    // Words whose bottom lies within 1 point of the first school-name word's bottom are taken as
    // that line.
    if (std::fabs(word.yMax - first[0].yMax) > 1) continue;
    EXPECT_GE(word.xMin, 12 * mm - 0.5) << word.text;
    EXPECT_LE(word.xMax, width - 12 * mm + 0.5) << word.text;
  }
  // The filters at most 48 % of W wide, against the right margin, on two lines at most, the
  // rest drawn as an ellipsis (whose text, for a reader copying it, is what it leaves out).
  const auto label = wordsNamed(words, "Filtres");
  ASSERT_EQ(label.size(), 1u);
  std::set<double> lines;
  std::string filters;
  for (const Word& word : words) {
    // Only words from the "Filtres" line down to 47 mm are kept.
    if (word.yMin < label[0].yMin - 1 || word.yMin > 47 * mm) continue;
    if (word.xMax < width / 2) continue;  // the "Établi le" text on the left
    // On A4 this left bound is 595.3 − 34.0 − 285.7 = 275.6 points.
    EXPECT_GE(word.xMin, width - 12 * mm - 0.48 * width - 0.5) << word.text;
    EXPECT_LE(word.xMax, width - 12 * mm + 0.5) << word.text;
    lines.insert(std::round(word.yMin));
    filters += word.text + " ";
  }
  EXPECT_EQ(lines.size(), 2u) << filters;
  // The trailing blank makes the match the first filter's full text, not "numéro 10" or later.
  EXPECT_NE(filters.find("numéro 1 "), std::string::npos) << filters;
}

TEST(TablePdf, LongTableRepeatsTheHeadAndNumbersEveryPage) {
  Folder folder("long");
  ExportDataset dataset;
  dataset.title = "Élèves inscrits";
  dataset.schoolName = "CEG Akpakpa";
  dataset.yearName = "2026-2027";
  dataset.columns = {{"Matricule"}, {"Nom et prénoms"}, {"Classe"}, {"Solde", ColumnType::kMoney}};
  // 150 rows are enough to need at least three pages.
  const size_t rowCount = 150;
  for (size_t r = 1; r <= rowCount; ++r) {
    dataset.rows.push_back({"MAT-" + std::to_string(10000 + r),
                            "KPOSSOU Sɛnan " + std::to_string(r), "6e A",
                            static_cast<double>(r * 1000)});
  }
  const fs::path file = folder.path() / "long.pdf";
  writeTablePdf(dataset, kMoment, file);
  const PageInfo info = pageInfo(file);
  ASSERT_GE(info.pages, 3);

  std::string whole;
  for (int page = 1; page <= info.pages; ++page) {
    const std::string text = pdfText(file, page);
    SCOPED_TRACE("page " + std::to_string(page));
    EXPECT_NE(text.find("Matricule"), std::string::npos);
    EXPECT_NE(text.find("Nom et prénoms"), std::string::npos);
    EXPECT_NE(text.find("Page " + std::to_string(page)), std::string::npos);
    // The Bénin header must appear on page 1 and only there.
    EXPECT_EQ(text.find("RÉPUBLIQUE DU BÉNIN") != std::string::npos, page == 1);
    whole += text;
  }
  // Every row once, in order, across the page breaks.
  size_t from = 0;
  for (size_t r = 1; r <= rowCount; ++r) {
    // Ids run from MAT-10001 to MAT-10150, all five digits, so none is a prefix of another and
    // each one counts only its own row.
    const std::string id = "MAT-" + std::to_string(10000 + r);
    EXPECT_EQ(occurrences(whole, id), 1u) << id;
    const size_t at = whole.find(id, from);
    ASSERT_NE(at, std::string::npos) << id << " out of order";
    // Each id is searched for from the previous id's position, so a row printed before its
    // predecessor is not found.
    from = at;
  }
}

TEST(TablePdf, WritesFromSeveralThreadsAtOnce) {
  Folder folder("threads");
  const ExportDataset dataset = pupilsDataset();
  const fs::path alone = folder.path() / "alone.pdf";
  // Written alone first, to serve as the text the threaded copies must equal.
  writeTablePdf(dataset, kMoment, alone);
  std::vector<std::thread> threads;
  std::vector<std::string> failures(4);
  for (size_t t = 0; t < failures.size(); ++t) {
    // t is copied into each thread. Each thread writes only failures[t] and its own file, so the
    // threads share only read-only data.
    threads.emplace_back([&, t] {
      try {
        writeTablePdf(dataset, kMoment, folder.path() / ("thread-" + std::to_string(t) + ".pdf"));
      } catch (const std::exception& error) {
        failures[t] = error.what();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::string expected = pdfText(alone);
  for (size_t t = 0; t < failures.size(); ++t) {
    EXPECT_EQ(failures[t], "") << t;
    EXPECT_EQ(pdfText(folder.path() / ("thread-" + std::to_string(t) + ".pdf")), expected) << t;
  }
}

TEST(TablePdf, RefusesWithAFrenchMessageAndLeavesNoFile) {
  Folder folder("refused");
  ExportDataset noColumns = datasetWithColumns(0, 0);
  ExportDataset shortRow = datasetWithColumns(4, 2);
  // Row 2 loses its last value, leaving 3 values for 4 columns, which the expected message states.
  shortRow.rows[1].pop_back();
  struct Case {
    const char* name;
    ExportDataset dataset;
    fs::path target;
    // An empty path selects the overload that finds the program's own fonts.
    fs::path fonts;  // "" for the program's own
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no column", noColumns, folder.path() / "a.pdf", "", "L’export ne contient aucune colonne."},
      {"short row", shortRow, folder.path() / "b.pdf", "",
       "L’export est incohérent\u00a0: 4 colonne(s) attendue(s), 3 valeur(s) reçue(s)."},
      {"missing folder", datasetWithColumns(2, 1), folder.path() / "absent" / "c.pdf", "",
       "Le PDF n’a pas pu être écrit\u00a0: le dossier «\u00a0" +
           (folder.path() / "absent").string() + "\u00a0» n’existe pas."},
      {"fonts missing", datasetWithColumns(2, 1), folder.path() / "d.pdf", folder.path(),
       "Le PDF n’a pas pu être écrit\u00a0: les polices Liberation Sans du document sont "
       "introuvables dans «\u00a0" +
           folder.path().string() + "\u00a0»."},
  };
  for (const Case& c : cases) {
    try {
      if (c.fonts.empty()) {
        writeTablePdf(c.dataset, kMoment, c.target);
      } else {
        writeTablePdf(c.dataset, kMoment, c.target, c.fonts);
      }
      // Reached only when writeTablePdf returns without throwing.
      ADD_FAILURE() << c.name << ": written";
    } catch (const OutputError& error) {
      EXPECT_EQ(error.what(), c.message) << c.name;
    }
    // After each refusal the folder must stay empty: no PDF, no partial file and no created
    // "absent" folder.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{}) << c.name;
  }
}

TEST(TablePdf, ReplacesAnEarlierFileWhole) {
  Folder folder("replace");
  const fs::path file = folder.path() / "liste.pdf";
  // An earlier file of 1 << 20 = 1,048,576 bytes of 'x'. It is not a PDF, so a page count of 1
  // shows it was replaced whole.
  std::ofstream(file) << std::string(1 << 20, 'x');
  writeTablePdf(datasetWithColumns(2, 3), kMoment, file);
  EXPECT_EQ(pageInfo(file).pages, 1);
  // Only the replaced file remains, with nothing else written beside it.
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"liste.pdf"});
  // A refused dataset leaves the earlier file as it was.
  const auto size = fs::file_size(file);
  // Zero columns is refused. The unchanged size shows the earlier file was not truncated.
  EXPECT_THROW(writeTablePdf(datasetWithColumns(0, 0), kMoment, file), OutputError);
  EXPECT_EQ(fs::file_size(file), size);
}

}  // namespace table_pdf_test
}  // namespace vantrel
