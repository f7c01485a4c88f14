// The texts of the export files: cell, money, number and date texts, file names, the dataset's
// checks and JSON form, and the bytes of the CSV writer.

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <functional>
#include <limits>

#include "output/cell_text.h"
#include "output/csv_file.h"
#include "output/export_dataset.h"
#include "output/file_names.h"

namespace vantrel {
namespace output_text_test {

using std::chrono::sys_days;

// Builds a calendar day from year, month and day numbers.
sys_days day(int year, unsigned month, unsigned dayOfMonth) {
  return sys_days(std::chrono::year{year} / std::chrono::month{month} /
                  std::chrono::day{dayOfMonth});
}

// Returns the message of the OutputError the action raises, or "(no error)" when it returns
// normally. Any other exception is not caught and fails the test.
std::string messageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const OutputError& error) {
    return error.what();
  }
  return "(no error)";
}

// A titled dataset with a text column and a money column and no rows, reused by the validation
// test.
ExportDataset twoColumns() {
  ExportDataset dataset;
  dataset.title = "Élèves";
  dataset.columns = {{"Nom"}, {"Solde", ColumnType::kMoney}};
  return dataset;
}

// Blank or missing values print as "—". Runs of spaces, tabs and line breaks collapse to one
// space, and a leading byte-order mark is removed. Dates use the short French month forms.
TEST(CellText, NormalisesEveryKindOfValue) {
  const struct {
    ExportCell cell;
    std::string text;
  } cases[] = {
      {std::monostate{}, "—"},
      {std::string(""), "—"},
      {std::string(" \t\n "), "—"},
      {std::string("Bello\n\n Aïcha"), "Bello Aïcha"},
      {std::string("  Kora\t\tJean  "), "Kora Jean"},
      {std::string("a \r\n b   c"), "a b c"},
      // A single no-break space is kept; a run of blanks of any kind becomes one space.
      {std::string("Recherche\u00a0: 6e"), "Recherche\u00a0: 6e"},
      {std::string("a\u00a0 \u00a0b"), "a b"},
      {std::string("\xEF\xBB\xBFtitre"), "titre"},
      // Numbers as JavaScript's String(value) writes them.
      {42.0, "42"},
      {-2.5, "-2.5"},
      {1234.5, "1234.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-0.0, "0"},
      {123456789012.0, "123456789012"},
      {1e21, "1e+21"},
      {0.000001, "0.000001"},
      {1.5e-7, "1.5e-7"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {day(2027, 3, 12), "12 mars 2027"},
      {day(2027, 1, 5), "5 janv. 2027"},
      {day(2026, 9, 1), "1 sept. 2026"},
  };
  // Each expectation is labelled with its expected text, so a failure shows which case broke.
  for (const auto& test : cases) {
    EXPECT_EQ(normalizedCellText(test.cell), test.text) << test.text;
  }
}

// Money is whole francs with "." between thousands. Halves round upward: 999.5 gives "1.000 F" but
// -2.5 gives "-2 F", and -0.4 gives "0 F" with no sign. A missing or NaN amount counts as 0.
TEST(CellText, MoneyAndNumbersInFrenchNotation) {
  const struct {
    std::optional<double> amount;
    std::string text;
  } money[] = {
      {1234567, "1.234.567 F"}, {150000, "150.000 F"}, {std::nullopt, "0 F"}, {0, "0 F"},
      {999, "999 F"},           {999.5, "1.000 F"},    {-2.5, "-2 F"},        {-0.4, "0 F"},
      {-1500, "-1.500 F"},      {std::nan(""), "0 F"},
  };
  for (const auto& test : money) EXPECT_EQ(moneyText(test.amount), test.text) << test.text;

  // Plain numbers group thousands with "." and use a decimal comma. At most three decimals survive
  // in these cases: 1234567.891 keeps ",891", while 2.0004 prints as "2".
  const struct {
    double value;
    std::string text;
  } numbers[] = {
      {1234, "1.234"}, {12.5, "12,5"},        {0, "0"},
      {999, "999"},    {-1234.5, "-1.234,5"}, {1234567.891, "1.234.567,891"},
      {2.0004, "2"},   {0.5, "0,5"},          {1000000, "1.000.000"},
  };
  for (const auto& test : numbers) EXPECT_EQ(numberText(test.value), test.text) << test.text;
}

// The medium form abbreviates some months ("févr.") and keeps short ones whole ("mars"). The long
// form writes the month in full and pads the hour and minute to two digits.
TEST(CellText, DatesAndTheExportMoment) {
  EXPECT_EQ(frenchMediumDate(day(2027, 3, 12)), "12 mars 2027");
  EXPECT_EQ(frenchMediumDate(day(2027, 2, 28)), "28 févr. 2027");
  EXPECT_EQ(frenchLongDateTime({day(2027, 3, 31), 14, 5}), "31 mars 2027 à 14:05");
  EXPECT_EQ(frenchLongDateTime({day(2027, 1, 1), 9, 0}), "1 janvier 2027 à 09:00");
  EXPECT_EQ(frenchLongDateTime({day(2026, 12, 24), 0, 59}), "24 décembre 2026 à 00:59");

  // The local clock: the same day as the C library's local time, within a minute.
  const ExportMoment now = exportMomentNow();
  // localtime_r is the POSIX reentrant form of localtime.
  const std::time_t seconds = std::time(nullptr);
  std::tm local{};
  localtime_r(&seconds, &local);
  EXPECT_EQ(now.day, day(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
  // Allows one minute of difference, since the two clock reads can fall on either side of a minute
  // boundary.
  EXPECT_LE(std::abs(now.hour * 60 + now.minute - (local.tm_hour * 60 + local.tm_min)), 1);
}

// The column type decides only how numbers and dates print. A number is grouped as money or as a
// quantity only in a money or number column, and elsewhere keeps its plain text. A text value
// prints as normalized text even in a money column.
TEST(CellText, PrintedTextFollowsTheColumnType) {
  const struct {
    ExportCell cell;
    ColumnType type;
    std::string text;
  } cases[] = {
      {150000.0, ColumnType::kMoney, "150.000 F"},
      {1234.0, ColumnType::kNumber, "1.234"},
      {1234.0, ColumnType::kText, "1234"},
      {1234.0, ColumnType::kStatus, "1234"},
      {std::string("150000"), ColumnType::kMoney, "150000"},
      {std::monostate{}, ColumnType::kMoney, "—"},
      {day(2027, 3, 12), ColumnType::kDate, "12 mars 2027"},
      {std::string(" Payée\n"), ColumnType::kStatus, "Payée"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(printedCellText(test.cell, test.type), test.text) << test.text;
  }
}

// One dataset is reused for every case; only its title and fileName change. The fileName wins when
// it is not blank, and a name with no ASCII letter or digit left becomes "liste".
TEST(FileNames, ExportAndPdfNames) {
  ExportDataset dataset;
  const struct {
    std::string title;
    std::string fileName;
    std::string name;
  } exports[] = {
      {"Tableau synoptique", "", "tableau-synoptique-2027-03-31"},
      {"Tableau synoptique", "  ", "tableau-synoptique-2027-03-31"},
      {"Classes", "Élèves de 6e A — Économat", "eleves-de-6e-a-economat-2027-03-31"},
      {"  Années   scolaires (2026 – 2027) ", "", "annees-scolaires-2026-2027-2027-03-31"},
      {"«\u00a0—\u00a0»", "", "liste-2027-03-31"},
      {"", "", "liste-2027-03-31"},
  };
  for (const auto& test : exports) {
    dataset.title = test.title;
    dataset.fileName = test.fileName;
    EXPECT_EQ(exportFileName(dataset, day(2027, 3, 31)), test.name);
  }

  // A blank part becomes "document", and "/" becomes "-". "Ɖ" has no decomposition to a Latin
  // letter, so it is dropped. A part of 101 characters keeps its first 96 characters, losing the
  // final "b".
  const struct {
    std::vector<std::string> parts;
    std::string name;
  } pdfs[] = {
      {{"Bulletin", "2026 – 2027", "Deuxième trimestre", "BELLO Aïcha"},
       "Bulletin_2026-2027_Deuxieme-trimestre_BELLO-Aicha.pdf"},
      {{"Recu", "R-2027/0012", "  ", "Ɖossou Ganhoun"},
       "Recu_R-2027-0012_document_ossou-Ganhoun.pdf"},
      {{"Releve", std::string(100, 'a') + "b"}, "Releve_" + std::string(96, 'a') + ".pdf"},
      {{}, "document.pdf"},
  };
  for (const auto& test : pdfs) EXPECT_EQ(pdfFileName(test.parts), test.name);
}

// Exercises the two validation errors: no columns, and a row whose length differs from the column
// count.
TEST(ExportDataset, ValidationMessages) {
  ExportDataset dataset = twoColumns();
  dataset.rows = {{std::string("Awa"), 1000.0}};
  EXPECT_NO_THROW(validateExportDataset(dataset));

  dataset.columns.clear();
  EXPECT_EQ(messageOf([&] { validateExportDataset(dataset); }),
            "L’export ne contient aucune colonne.");

  // The second row is the first one whose length differs, so its 3 values are reported. The
  // one-value third row is never reached.
  dataset.columns = {{"A"}, {"B"}, {"C"}, {"D"}};
  dataset.rows = {{1.0, 2.0, 3.0, 4.0}, {1.0, 2.0, 3.0}, {1.0}};
  EXPECT_EQ(messageOf([&] { validateExportDataset(dataset); }),
            "L’export est incohérent\u00a0: 4 colonne(s) attendue(s), 3 valeur(s) reçue(s).");
}

// A null subtitle reads as "". A null filter is dropped, but an empty one is kept. An object row
// is matched to columns by "key": a column missing from the object reads as null, and a key that
// matches no column is ignored. A "yyyy-mm-dd" text in a date column becomes a date.
TEST(ExportDataset, ReadsBothRowFormsFromJson) {
  const ExportDataset dataset = exportDatasetFromJson(Json::parse(R"({
    "title": "Encaissements", "subtitle": null, "schoolName": "CEG Akpakpa",
    "yearName": "2026 – 2027", "filters": ["Recherche : awa", null, ""],
    "columns": [{"key": "name", "label": "Élève", "width": 28},
                {"key": "paid_on", "label": "Date", "type": "date"},
                {"key": "amount", "label": "Montant", "type": "money"}],
    "rows": [["Awa", "2027-03-12", 15000],
             {"name": "Kora", "amount": null, "ignored": true},
             [null, {"date": "2027-01-05"}, 2.5]]})"));
  EXPECT_EQ(dataset.title, "Encaissements");
  EXPECT_EQ(dataset.subtitle, "");
  EXPECT_EQ(dataset.yearName, "2026 – 2027");
  EXPECT_EQ(dataset.filters, (std::vector<std::string>{"Recherche : awa", ""}));
  ASSERT_EQ(dataset.columns.size(), 3u);
  EXPECT_EQ(dataset.columns[0].width, 28);
  EXPECT_EQ(dataset.columns[1].type, ColumnType::kDate);
  EXPECT_EQ(dataset.columns[2].type, ColumnType::kMoney);
  ASSERT_EQ(dataset.rows.size(), 3u);
  EXPECT_EQ(dataset.rows[0][1], ExportCell(day(2027, 3, 12)));
  EXPECT_EQ(dataset.rows[0][2], ExportCell(15000.0));
  EXPECT_EQ(dataset.rows[1],
            (std::vector<ExportCell>{std::string("Kora"), std::monostate{}, std::monostate{}}));
  EXPECT_EQ(dataset.rows[2][1], ExportCell(day(2027, 1, 5)));

  // Row lengths are left to the validation.
  const ExportDataset shortRow =
      exportDatasetFromJson(Json::parse(R"({"title": "T", "columns": [{"label": "A"},
      {"label": "B"}], "rows": [["x"]]})"));
  EXPECT_EQ(messageOf([&] { validateExportDataset(shortRow); }),
            "L’export est incohérent\u00a0: 2 colonne(s) attendue(s), 1 valeur(s) reçue(s).");
}

// Each case holds one fault. The messages count columns, rows and values from 1. A date must exist
// in the calendar: 2027 is not a leap year, so 2027-02-29 is refused.
TEST(ExportDataset, MalformedJsonIsNamed) {
  const std::string prefix = "Le jeu de données d’export est mal formé\u00a0: ";
  const struct {
    const char* json;
    std::string what;
  } cases[] = {
      {R"([1, 2])", "un objet JSON est attendu"},
      {R"({"columns": [], "rows": []})", "le champ «\u00a0title\u00a0» manque"},
      {R"({"title": 3, "columns": [], "rows": []})",
       "le champ «\u00a0title\u00a0» doit être un texte"},
      {R"({"title": "T", "rows": []})",
       "le champ «\u00a0columns\u00a0» doit être une liste de colonnes"},
      {R"({"title": "T", "columns": [{"label": "A"}]})",
       "le champ «\u00a0rows\u00a0» doit être une liste de lignes"},
      {R"({"title": "T", "filters": "x", "columns": [], "rows": []})",
       "le champ «\u00a0filters\u00a0» doit être une liste"},
      {R"({"title": "T", "columns": ["A"], "rows": []})", "la colonne 1 n’est pas un objet"},
      {R"({"title": "T", "columns": [{"label": "A"}, {"type": "text"}], "rows": []})",
       "la colonne 2 n’a pas de libellé (texte)"},
      {R"({"title": "T", "columns": [{"label": "A", "type": "euros"}], "rows": []})",
       "le type «\u00a0euros\u00a0» de la colonne 1 est inconnu (text, number, money, date ou "
       "status)"},
      {R"({"title": "T", "columns": [{"label": "A", "width": "large"}], "rows": []})",
       "la largeur de la colonne 1 doit être un nombre positif"},
      {R"({"title": "T", "columns": [{"label": "A"}], "rows": ["x"]})",
       "la ligne 1 n’est ni une liste de valeurs ni un objet"},
      {R"({"title": "T", "columns": [{"label": "A"}], "rows": [{"a": 1}]})",
       "la colonne 1 n’a pas de clé, alors que les lignes sont des objets"},
      {R"({"title": "T", "columns": [{"label": "A"}], "rows": [[1], [true]]})",
       "la valeur 1 de la ligne 2 n’est ni vide, ni un texte, ni un nombre, ni une date "
       "{\"date\": \"aaaa-mm-jj\"}"},
      {R"({"title": "T", "columns": [{"label": "A", "type": "date"}], "rows": [["31/03/2027"]]})",
       "la date «\u00a031/03/2027\u00a0» (valeur 1 de la ligne 1) n’est pas une date aaaa-mm-jj"},
      {R"({"title": "T", "columns": [{"key": "d", "label": "A"}],
          "rows": [{"d": {"date": "2027-02-29"}}]})",
       "la date «\u00a02027-02-29\u00a0» (valeur «\u00a0d\u00a0» de la ligne 1) n’est pas une "
       "date aaaa-mm-jj"},
  };
  // The JSON text is attached to a failing expectation so the case can be found.
  for (const auto& test : cases) {
    EXPECT_EQ(messageOf([&] { exportDatasetFromJson(Json::parse(test.json)); }),
              prefix + test.what + ".")
        << test.json;
  }
}

// Output starts with a UTF-8 byte-order mark. Every field is quoted, with inner quotes doubled,
// and fields are separated by ";". Rows end with "\n", but no "\n" follows the last row. A text
// starting with "=", "+", "-", "@", a tab or a carriage return gets a leading apostrophe. The
// number -2.5 is not prefixed. Separators and line breaks inside a field stay within its quotes.
TEST(Csv, QuotesEveryFieldAndDisarmsFormulas) {
  EXPECT_EQ(csvText({{std::string("Élève"), std::string("Note")},
                     {std::string("Bello \"Aïcha\""), -2.5},
                     {std::string("=1+1"), 12.0},
                     {std::string("-x"), std::string("+229 97")},
                     {std::string("@a"), std::string("\tb")},
                     {std::string("\rc"), std::string("a;b\nc")},
                     {std::string(""), 1234567.0}}),
            "\xEF\xBB\xBF\"Élève\";\"Note\"\n"
            "\"Bello \"\"Aïcha\"\"\";\"-2.5\"\n"
            "\"'=1+1\";\"12\"\n"
            "\"'-x\";\"'+229 97\"\n"
            "\"'@a\";\"'\tb\"\n"
            "\"'\rc\";\"a;b\nc\"\n"
            "\"\";\"1234567\"");
  // With no rows, only the byte-order mark is written.
  EXPECT_EQ(csvText({}), "\xEF\xBB\xBF");
}

// Column labels are disarmed like cells ("=Statut"). Cells print through their column type:
// grouped money and numbers, medium dates, collapsed whitespace and "—" for a missing value. The
// number 2 in a status column prints as "2".
TEST(Csv, DatasetAsPrinted) {
  ExportDataset dataset;
  dataset.title = "Encaissements";
  dataset.columns = {{"Élève"},
                     {"Date", ColumnType::kDate},
                     {"Montant", ColumnType::kMoney},
                     {"Élèves", ColumnType::kNumber},
                     {"=Statut", ColumnType::kStatus}};
  dataset.rows = {
      {std::string("=HYPERLINK(\"x\")"), day(2027, 3, 12), 150000.0, 1234.0, std::string("Payée")},
      {std::string("Kora\n Jean"), std::monostate{}, -1500.0, -3.0, 2.0},
  };
  EXPECT_EQ(datasetCsv(dataset),
            "\xEF\xBB\xBF\"Élève\";\"Date\";\"Montant\";\"Élèves\";\"'=Statut\"\n"
            "\"'=HYPERLINK(\"\"x\"\")\";\"12 mars 2027\";\"150.000 F\";\"1.234\";\"Payée\"\n"
            "\"Kora Jean\";\"—\";\"-1.500 F\";\"-3\";\"2\"");

  // datasetCsv validates the dataset before writing, so a one-value row raises the validation
  // message instead of producing text.
  dataset.rows.push_back({std::string("x")});
  EXPECT_EQ(messageOf([&] { datasetCsv(dataset); }),
            "L’export est incohérent\u00a0: 5 colonne(s) attendue(s), 1 valeur(s) reçue(s).");
}

}  // namespace output_text_test
}  // namespace vantrel
