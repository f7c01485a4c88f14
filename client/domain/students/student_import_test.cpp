// The pupils of a filled-in spreadsheet: sheets of cells read into import rows (headers by
// synonym, values converted, the sheet's row numbers kept), then every issue of the rows.

#include "students/student_import.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/user_error.h"

namespace vantrel {
namespace student_import_test {

using Kind = ImportCell::Kind;
using Sheet = std::vector<std::vector<ImportCell>>;

// Aggregate initialization fills the kind, then the text.
ImportCell text(const std::string& value) {
  return {Kind::kText, value};
}
// The shown text and the value are kept apart, as a spreadsheet gives both: text fields read the
// shown text, while birth dates read the value.
ImportCell number(double value, const std::string& shown) {
  return {Kind::kNumber, shown, value};
}
ImportCell date(const std::string& iso) {
  return {Kind::kDate, iso};
}
// A default cell: kind kEmpty, no text.
const ImportCell kEmpty{};

std::vector<ImportCell> texts(const std::vector<std::string>& values) {
  std::vector<ImportCell> row;
  // Empty strings become empty cells, so a row can mix blanks and texts.
  for (const std::string& value : values) row.push_back(value.empty() ? kEmpty : text(value));
  return row;
}

// One row per line, its fields joined by "|": line, last and first names, gender, birth date and
// place, matricule, class, type, the guardian's last and first names, relationship and phone.
std::string dump(const std::vector<ImportRow>& rows) {
  // Empty fields still get their "|", so one expected string shows every row and exactly which
  // fields stayed blank.
  std::ostringstream out;
  for (const ImportRow& row : rows) {
    out << row.line << "|" << row.lastName << "|" << row.firstName << "|" << row.gender << "|"
        << row.birthDate << "|" << row.birthPlace << "|" << row.matricule << "|" << row.className
        << "|" << row.enrollmentType << "|" << row.guardianLastName << "|" << row.guardianFirstName
        << "|" << row.guardianRelationship << "|" << row.guardianPhone << "\n";
  }
  return out.str();
}

TEST(StudentImport, FoldsHeadersAndValues) {
  // The cases cover accents removed, case lowered, each punctuation run turned into one space, and
  // leading or trailing runs dropped. A text of only punctuation folds to "".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Prénom(s)", "prenom s"},
      {"  PRÉNOMS ", "prenoms"},
      {"Téléphone du responsable", "telephone du responsable"},
      {"Date de naissance (JJ/MM/AAAA)", "date de naissance jj mm aaaa"},
      {"Type d’inscription", "type d inscription"},
      {"Garçon", "garcon"},
      {"4ÈME", "4eme"},
      {"\u00a0—\u00a0", ""},
  };
  // Streaming the input names the failing case.
  for (const auto& [input, folded] : cases) EXPECT_EQ(foldImportText(input), folded) << input;
}

// In the first case, sheet row 1 is blank and row 2 holds the headers. Row 4 (an empty cell and
// spaces) and row 7 (no names) are skipped but counted, so the later lines keep the sheet's
// numbers. The serial 45000 becomes 2023-03-15, "X" becomes other, "2013/09/05" gives no date, and
// "Rita" falls under "Prénom parent".
TEST(StudentImport, SheetsBecomeImportRows) {
  // {what the sheet shows, the sheet, its import rows}
  const std::vector<std::tuple<std::string, Sheet, std::string>> cases = {
      {"headers by synonym after a blank row; values converted; blank and nameless rows skipped "
       "but counted",
       {
           {},
           texts({"NOM", "PRÉNOMS", "Genre", "Né le", "Classe", "Matricule", "Type d’inscription",
                  "Téléphone", "Lien de parenté", "Lieu", "Nom parent", "Prénom parent"}),
           {text("  HOUNSOU "), text("Koffi"), text("garçon"), number(45000, "45000"), text("6ème"),
            number(1234, "1234"), text("Réinscription"), number(97123456, "97123456"), text("Père"),
            text("Cotonou"), text("HOUNSOU"), text("Paul")},
           {kEmpty, text("  ")},
           texts({"DOSSA", "Aïcha", "F", "5/9/2013", "5ème", "", "nouveau"}),
           texts({"AGBO", "Éric", "X", "2013/09/05", "4ème", "", "R"}),
           texts({"", "", "M", "01/01/2012", "4ème"}),
           {text("TOSSOU"), kEmpty, text("Féminin"), date("2012-01-31"), text("CM2")},
           texts({"", "Jean", "", "2011-02-03T00:00:00", "", "", "Ancien élève"}),
           texts({"ZINSOU", "Marc", "homme", "1.2.2010", "", "", "", "", "", "", "", "Rita"}),
           texts({"ZINSOU", "Marie", "", "31-12-2010"}),
       },
       "3|HOUNSOU|Koffi|male|2023-03-15|Cotonou|1234|6ème|re_registration|HOUNSOU|Paul|Père|"
       "97123456\n"
       "5|DOSSA|Aïcha|female|2013-09-05|||5ème|registration||||\n"
       "6|AGBO|Éric|other||||4ème|re_registration||||\n"
       "8|TOSSOU||female|2012-01-31|||CM2|registration||||\n"
       "9||Jean||2011-02-03||||re_registration||||\n"
       "10|ZINSOU|Marc|male|2010-02-01||||registration||Rita||\n"
       "11|ZINSOU|Marie||2010-12-31||||registration||||\n"},
      {"the template's own labels",
       {texts({"Nom", "Prénom(s)", "Sexe (M/F)", "Date de naissance (JJ/MM/AAAA)",
               "Lieu de naissance", "Matricule", "Classe", "Type (Nouveau/Ancien)",
               "Nom du responsable", "Prénom du responsable", "Lien (Père/Mère/Tuteur)",
               "Téléphone du responsable"}),
        texts({"AHOUANSOU", "Koffi Marc", "M", "14/03/2011", "Cotonou", "MAT-2025-4F7A21", "4ème",
               "Ancien", "AHOUANSOU", "Pierre", "Père", "97 12 34 56"})},
       "2|AHOUANSOU|Koffi Marc|male|2011-03-14|Cotonou|MAT-2025-4F7A21|4ème|re_registration|"
       "AHOUANSOU|Pierre|Père|97 12 34 56\n"},
      {"the full-name column, read only when both names are missing; the first column of a "
       "synonym wins",
       {texts({"Nom", "Prénom", "Nom et prénoms", "Classe", "Classe"}),
        texts({"", "", "  AGOSSOU  Koffi \t Marc ", "4ème", "5ème"}),
        texts({"", "Jean", "KPOTA Jean"}), texts({"", "", "BELLO"})},
       "2|AGOSSOU|Koffi Marc|||||4ème|registration||||\n"
       "3||Jean||||||registration||||\n"
       "4|BELLO|||||||registration||||\n"},
  };
  // In the third case, the second "Classe" column is ignored. "KPOTA Jean" is not read because
  // "Jean" already fills a name, and "BELLO" alone becomes a last name.
  for (const auto& [what, sheet, rows] : cases) {
    EXPECT_EQ(dump(importRowsOfSheet(sheet)), rows) << what;
  }
}

// Each case yields no import row. In the last one, the "BELLO" row is taken as headers, no synonym
// matches, and the real header row below is read as a nameless pupil and dropped.
TEST(StudentImport, SheetWithoutPupilRowsIsRefused) {
  const std::vector<std::pair<std::string, Sheet>> cases = {
      {"no row", {}},
      {"headers only", {texts({"Nom", "Prénom(s)", "Classe"})}},
      {"no name in any row", {texts({"Nom", "Prénom(s)", "Classe"}), texts({"", "", "4ème"})}},
      {"headers on the second row's place",
       {texts({"BELLO", "Aïcha", "4ème"}), texts({"Nom", "Prénom(s)", "Classe"})}},
  };
  for (const auto& [what, sheet] : cases) {
    try {
      // Reaching the next line means rows were returned, which fails the case.
      importRowsOfSheet(sheet);
      ADD_FAILURE() << what << ": rows read";
    } catch (const UserError& error) {
      EXPECT_STREQ(error.what(),
                   "Aucune ligne élève exploitable\u00a0: vérifiez que la première ligne "
                   "contient les en-têtes du canevas (Nom, Prénom(s), Classe…).")
          << what;
    }
  }
}

TEST(StudentImport, EveryIssueOfEveryRowInFileOrder) {
  // Class names are compared with the folded label, so "4EME" finds the first class while row 4's
  // "4e" finds none.
  const std::vector<ClassChoice> classes = {{"c-4", "4ème", "4e"}, {"c-6a", "6ème A", "6e"}};
  // The blank and space-only matricules are skipped, so they mark nothing as used.
  const std::vector<std::string> existing = {"MAT-2025-0001", "", " "};
  const auto row = [](int line, std::string last, std::string first, std::string className,
                      std::string matricule = "") {
    ImportRow result;
    result.line = line;
    result.lastName = std::move(last);
    result.firstName = std::move(first);
    result.className = std::move(className);
    result.matricule = std::move(matricule);
    return result;
  };
  // Row 5's matricule folds like the existing MAT-2025-0001, and row 6's "m-1" repeats row 2's
  // "M-1". Row 7 repeats row 2's names and class after folding. Row 9 repeats row 6's pupil and
  // "M-1" once more. Rows 12 and 13 each lack a name, so they skip the duplicate check.
  const std::vector<ImportRow> rows = {
      row(2, "DOSSA", "Aïcha", "4EME", "M-1"),
      row(3, "", "", ""),
      row(4, "AGBO", "Éric", "4e"),
      row(5, "KPOTA", "Jean", "6ème A", "mat 2025 0001"),
      row(6, "TOSSOU", "Marie", "6EME a", "m-1"),
      row(7, "dossa", "AICHA", "4ème"),
      row(9, "TOSSOU", "Marie", "6ème A", "M-1"),
      row(12, "AGBO", "", "4ème"),
      row(13, "", "Éric", "4ème"),
  };
  std::ostringstream issues;
  for (const ImportRowIssue& issue : validateImportRows(rows, classes, existing)) {
    issues << issue.line << " " << issue.message << "\n";
  }
  // Issues keep file order and, within a row, the order of the checks.
  EXPECT_EQ(issues.str(),
            "3 Nom manquant.\n"
            "3 Prénom manquant.\n"
            "3 Classe manquante.\n"
            "4 Classe «\u00a04e\u00a0» introuvable dans l’année en cours.\n"
            "5 Matricule mat 2025 0001 déjà utilisé.\n"
            "6 Matricule m-1 déjà utilisé.\n"
            "7 Ligne en double dans le fichier.\n"
            "9 Matricule M-1 déjà utilisé.\n"
            "9 Ligne en double dans le fichier.\n"
            "12 Prénom manquant.\n"
            "13 Nom manquant.\n");

  // "4EME" folds to the same text as the label "4ème".
  const ClassChoice* fourth = importRowClass(rows[0], classes);
  ASSERT_NE(fourth, nullptr);
  EXPECT_EQ(fourth->id, "c-4");
  EXPECT_EQ(importRowClass(rows[2], classes), nullptr);
}

}  // namespace student_import_test
}  // namespace vantrel
