/*
 * Reads a spreadsheet's cells into import rows and checks them before any pupil is written.
 * importRowsOfSheet skips leading blank rows and takes the first other row as headers.
 * fieldColumns folds each header and finds every field's column through the synonym lists, and
 * importRowOf reads each later row by those columns, converting gender, enrollment type and birth
 * date and dropping rows with no name. validateImportRows and importRowClass then work on those
 * rows. foldImportText is the single key used for headers, values, matricules, class names and
 * duplicates, so all these comparisons ignore case, accents and punctuation.
 */
#include "students/student_import.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <regex>
#include <set>
#include <tuple>
#include <unordered_set>

#include "records/search.h"
#include "support/calendar_date.h"
#include "support/text.h"
#include "support/user_error.h"

namespace vantrel {
namespace student_import {
namespace {

// The columns an import row reads, each with the folded headers that name it; the first column
// of the header row whose folded header is one of them gives the value.
enum Field {
  // The enumerators are indices into synonyms() and into the column vector, so their order must
  // match the order of the synonym lists. kFieldCount must stay last because it sizes both.
  kLastName,
  kFirstName,
  kGender,
  kBirthDate,
  kBirthPlace,
  kMatricule,
  kClassName,
  kEnrollmentType,
  kGuardianLastName,
  kGuardianFirstName,
  kGuardianRelationship,
  kGuardianPhone,
  kFullName,  // read only when a row has neither a last nor a first name
  kFieldCount
};

// Each synonym is written in folded form (a–z and digits, single spaces, no accents) because it is
// compared with foldImportText's output by plain equality. A synonym written otherwise, like
// "Prénom", could never match. The table is built once, on the first call.
const std::vector<std::vector<std::string_view>>& synonyms() {
  static const std::vector<std::vector<std::string_view>> headers = {
      {"nom", "nom de famille", "lastname", "last name", "surname"},
      {"prenom", "prenoms", "prenom s", "firstname", "first name"},
      {"sexe", "sexe m f", "genre", "gender"},
      {"date de naissance", "date de naissance jj mm aaaa", "naissance", "birthdate", "birth date",
       "ne le", "nee le"},
      {"lieu de naissance", "lieu", "birthplace", "birth place"},
      {"matricule", "matricule eleve", "student id", "numero"},
      {"classe", "class", "niveau"},
      {"type", "type nouveau ancien", "type d inscription", "inscription", "statut"},
      {"nom du responsable", "nom responsable", "nom parent", "responsable nom",
       "guardian last name"},
      {"prenom du responsable", "prenom responsable", "prenom parent", "responsable prenom",
       "guardian first name"},
      {"lien", "lien pere mere tuteur", "lien de parente", "relation", "relationship"},
      {"telephone du responsable", "telephone responsable", "telephone parent", "telephone",
       "phone", "guardian phone", "contact"},
      {"nom et prenoms", "nom complet", "fullname", "name", "nom prenoms"},
  };
  return headers;
}

constexpr int kNoColumn = -1;

// The column of each field in the header row, kNoColumn when none is named for it.
std::vector<int> fieldColumns(const std::vector<ImportCell>& headerRow) {
  std::vector<std::string> headers;
  for (const ImportCell& cell : headerRow) headers.push_back(foldImportText(cell.text));
  // A field that no header names stays kNoColumn; cellOf then yields no cell, so that field reads
  // as empty in every row.
  std::vector<int> columns(kFieldCount, kNoColumn);
  for (int field = 0; field < kFieldCount; ++field) {
    const std::vector<std::string_view>& names = synonyms()[field];
    // The leftmost header matching any synonym wins. With two "Classe" columns, the first one's
    // values are read and the second is ignored.
    const auto named = std::find_if(headers.begin(), headers.end(), [&](const std::string& header) {
      return std::find(names.begin(), names.end(), header) != names.end();
    });
    if (named != headers.end()) columns[field] = static_cast<int>(named - headers.begin());
  }
  return columns;
}

bool isBlank(const std::vector<ImportCell>& row) {
  // A row with no cells at all counts as blank, as does one whose cells are all empty or only
  // spaces.
  return std::all_of(row.begin(), row.end(), [](const ImportCell& cell) {
    return cell.kind == ImportCell::Kind::kEmpty || trimmed(cell.text).empty();
  });
}

const ImportCell* cellOf(const std::vector<ImportCell>& row, int column) {
  // A row may be shorter than the header row, and a field beyond its last cell reads as missing
  // rather than out of range.
  if (column == kNoColumn || static_cast<size_t>(column) >= row.size()) return nullptr;
  return &row[column];
}

// A cell as text: a number as the spreadsheet shows it, a date as "yyyy-mm-dd".
std::string textOf(const ImportCell* cell) {
  // Every kind reads its shown text, so a phone stored as a number gives "97123456" rather than
  // the double. Only birthDateOf looks at the kind.
  return cell == nullptr ? std::string() : trimmed(cell->text);
}

std::string genderOf(std::string_view value) {
  const std::string folded = foldImportText(value);
  // A blank gender stays blank, while any unrecognized value, such as "X", becomes "other".
  if (folded.empty()) return "";
  static const std::set<std::string, std::less<>> male = {"m",      "masculin", "male",
                                                          "garcon", "h",        "homme"};
  static const std::set<std::string, std::less<>> female = {"f", "feminin", "female", "fille",
                                                            "femme"};
  if (male.count(folded)) return "male";
  if (female.count(folded)) return "female";
  return "other";
}

std::string enrollmentTypeOf(std::string_view value) {
  static const std::set<std::string, std::less<>> former = {
      "ancien", "ancien eleve", "reinscription", "re registration", "r"};
  // Values are folded first, so "Réinscription" matches "reinscription". Blank or unrecognized
  // values, "nouveau" included, count as new registrations.
  return former.count(foldImportText(value)) ? "re_registration" : "registration";
}

// Spreadsheets count days from 30 December 1899; the last day they show is 31 December 9999.
constexpr double kLastSerialDay = 2958465;

std::string birthDateOf(const ImportCell* cell) {
  if (cell == nullptr) return "";
  switch (cell->kind) {
    case ImportCell::Kind::kEmpty:
      return "";
    case ImportCell::Kind::kDate:
      return cell->text.substr(0, 10);
    // A date can arrive as a day count: 45000 is 30 December 1899 plus 45000 days, which is
    // 2023-03-15. Rounding absorbs a time of day. Counts out of range or not finite give no date.
    case ImportCell::Kind::kNumber: {
      const double days = std::round(cell->number);
      if (!std::isfinite(days) || days < 0 || days > kLastSerialDay) return "";
      using namespace std::chrono;
      return formatIsoDate(sys_days{1899y / December / 30} + std::chrono::days{int(days)});
    }
    case ImportCell::Kind::kText:
      break;
  }
  const std::string text = trimmed(cell->text);
  // The ISO pattern needs only to start the text, so "2011-02-03T00:00:00" keeps its date part.
  // The day-first pattern must fill the whole text. Anything else, such as "2013/09/05", gives no
  // date.
  static const std::regex iso(R"(^(\d{4}-\d{2}-\d{2}))");
  static const std::regex dayFirst(R"(^(\d{1,2})[/.-](\d{1,2})[/.-](\d{4})$)");
  std::smatch match;
  if (std::regex_search(text, match, iso)) return match[1];
  if (std::regex_match(text, match, dayFirst)) {
    const auto twoDigits = [](const std::string& part) {
      return part.size() == 1 ? "0" + part : part;
    };
    // Day and month are padded and reordered: "5/9/2013" becomes "2013-09-05" and "1.2.2010"
    // becomes "2010-02-01". The two separators need not agree.
    return match[3].str() + "-" + twoDigits(match[2]) + "-" + twoDigits(match[1]);
  }
  return "";
}

// "AGOSSOU Koffi Marc" → {"AGOSSOU", "Koffi Marc"}.
std::pair<std::string, std::string> splitFullName(const std::string& fullName) {
  static const std::regex blanks(R"(\s+)");
  std::vector<std::string> words;
  for (std::sregex_token_iterator word(fullName.begin(), fullName.end(), blanks, -1), end;
       word != end; ++word) {
    // Leading blanks make the tokenizer yield an empty first token. Skipping it lets the first
    // real word become the last name.
    if (!word->str().empty()) words.push_back(*word);
  }
  // No words gives two empty names. One word, "BELLO", gives that last name and an empty first
  // name.
  if (words.empty()) return {};
  return {words.front(), joinedWith(std::vector<std::string>(words.begin() + 1, words.end()), " ")};
}

std::optional<ImportRow> importRowOf(const std::vector<ImportCell>& cells,
                                     const std::vector<int>& columns, int line) {
  const auto text = [&](Field field) { return textOf(cellOf(cells, columns[field])); };
  ImportRow row;
  row.line = line;
  row.lastName = text(kLastName);
  row.firstName = text(kFirstName);
  // The full-name column is read only when both name columns are empty. A row with "Jean" as first
  // name keeps an empty last name even when its full name is filled.
  if (row.lastName.empty() && row.firstName.empty()) {
    std::tie(row.lastName, row.firstName) = splitFullName(text(kFullName));
  }
  // Rows still without any name are dropped whatever their other cells hold, yet their lines stay
  // counted by the caller.
  if (row.lastName.empty() && row.firstName.empty()) return std::nullopt;
  row.gender = genderOf(text(kGender));
  // The cell itself is passed here, not its text, so numbers and dates convert by their kind.
  row.birthDate = birthDateOf(cellOf(cells, columns[kBirthDate]));
  row.birthPlace = text(kBirthPlace);
  row.matricule = text(kMatricule);
  row.className = text(kClassName);
  row.enrollmentType = enrollmentTypeOf(text(kEnrollmentType));
  row.guardianLastName = text(kGuardianLastName);
  row.guardianFirstName = text(kGuardianFirstName);
  row.guardianRelationship = text(kGuardianRelationship);
  row.guardianPhone = text(kGuardianPhone);
  return row;
}

// A matricule as compared: folded, or as written when folding leaves nothing ("#").
std::string matriculeKey(const std::string& matricule) {
  const std::string folded = foldImportText(matricule);
  // A matricule made only of punctuation, like "#", would fold to nothing and collide with every
  // other such matricule, so it is kept as written. "M-1" and "m-1" both give "m 1".
  return folded.empty() ? matricule : folded;
}

}  // namespace
}  // namespace student_import

std::string foldImportText(std::string_view text) {
  const std::string folded = foldForSearch(text);
  std::string result;
  bool pendingSpace = false;
  for (const char c : folded) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      // A pending space is written only before a kept character and never at the start. Runs of
      // other characters therefore collapse to one space, and leading or trailing runs vanish: "
      // PRÉNOMS " gives "prenoms", and a no-break space with a dash gives "".
      if (pendingSpace && !result.empty()) result += ' ';
      pendingSpace = false;
      result += c;
    } else {
      pendingSpace = true;
    }
  }
  return result;
}

std::vector<ImportRow> importRowsOfSheet(const std::vector<std::vector<ImportCell>>& rows) {
  using namespace student_import;
  std::vector<ImportRow> result;
  size_t header = 0;
  while (header < rows.size() && isBlank(rows[header])) ++header;
  if (header < rows.size()) {
    // If the first non-blank row is not a header row, no field gets a column. Every later row is
    // then nameless, and the sheet is refused below.
    const std::vector<int> columns = fieldColumns(rows[header]);
    for (size_t index = header + 1; index < rows.size(); ++index) {
      // rows[index] is the sheet's row index + 1: the line a person finds in the spreadsheet.
      if (auto row = importRowOf(rows[index], columns, static_cast<int>(index + 1))) {
        result.push_back(std::move(*row));
      }
    }
  }
  if (result.empty()) {
    throw UserError(
        "Aucune ligne élève exploitable\u00a0: vérifiez que la première ligne contient les "
        "en-têtes du canevas (Nom, Prénom(s), Classe…).",
        "import_without_rows");
  }
  return result;
}

std::vector<ImportRowIssue> validateImportRows(const std::vector<ImportRow>& rows,
                                               const std::vector<ClassChoice>& classes,
                                               const std::vector<std::string>& existingMatricules) {
  using namespace student_import;
  std::unordered_set<std::string> knownMatricules;
  for (const std::string& matricule : existingMatricules) {
    // Existing matricules are trimmed and keyed like the file's. Blank ones are skipped so that
    // they mark nothing as used.
    if (!trimmed(matricule).empty()) knownMatricules.insert(matriculeKey(trimmed(matricule)));
  }
  // A pupil is keyed by folded last name, first name and class, so "DOSSA Aïcha 4EME" and "dossa
  // AICHA 4ème" are the same pupil twice.
  std::set<std::tuple<std::string, std::string, std::string>> seenPupils;
  std::vector<ImportRowIssue> issues;
  for (const ImportRow& row : rows) {
    const auto flag = [&](std::string message) {
      issues.push_back({row.line, std::move(message)});
    };
    const std::string lastName = trimmed(row.lastName);
    const std::string firstName = trimmed(row.firstName);
    const std::string className = trimmed(row.className);
    const std::string matricule = trimmed(row.matricule);
    // Every check runs, so one row may report several issues, in this order: last name, first
    // name, class, matricule, duplicate.
    if (lastName.empty()) flag("Nom manquant.");
    if (firstName.empty()) flag("Prénom manquant.");
    if (className.empty()) {
      flag("Classe manquante.");
    } else if (importRowClass(row, classes) == nullptr) {
      flag("Classe «\u00a0" + className + "\u00a0» introuvable dans l’année en cours.");
    }
    if (!matricule.empty()) {
      const std::string key = matriculeKey(matricule);
      // The key is recorded after the check. The first use of a matricule in the file therefore
      // passes and each later use is flagged, while one already in existingMatricules is flagged
      // even on its first use.
      if (knownMatricules.count(key)) flag("Matricule " + matricule + " déjà utilisé.");
      knownMatricules.insert(key);
    }
    if (!lastName.empty() && !firstName.empty()) {
      auto pupil = std::make_tuple(foldImportText(lastName), foldImportText(firstName),
                                   foldImportText(className));
      if (!seenPupils.insert(std::move(pupil)).second) flag("Ligne en double dans le fichier.");
    }
  }
  return issues;
}

const ClassChoice* importRowClass(const ImportRow& row, const std::vector<ClassChoice>& classes) {
  // A blank class name matches nothing. The first choice whose folded label equals the folded name
  // is returned as a pointer into `classes`, valid only while that vector lives.
  const std::string wanted = foldImportText(row.className);
  if (wanted.empty()) return nullptr;
  for (const ClassChoice& choice : classes) {
    if (foldImportText(choice.label) == wanted) return &choice;
  }
  return nullptr;
}

}  // namespace vantrel
