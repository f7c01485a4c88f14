/*
 * Writes the pupil import template as an .xlsx workbook with three sheets: the pupils sheet
 * (coloured headers and two example rows), the school's classes, and numbered instructions, plus
 * the file's document properties. writeStudentImportTemplate opens a WorkbookFile, has each sheet
 * writer add its sheet in tab order, sets the properties, then calls finish. The pupils sheet's
 * header labels, required flags and widths come from studentImportColumns. The twelve entries of
 * each example row follow that same column order. Every library result passes through
 * checkWorkbookCall or requireWorkbookObject.
 */
#include "output/student_import_template.h"

#include <xlsxwriter.h>

#include <chrono>
#include <ctime>

#include "output/workbook_file.h"
#include "support/text.h"

namespace vantrel {
namespace student_import_template {
namespace {

// Colours are 0xRRGGBB values, as libxlsxwriter takes them. The required fill is the dark blue
// that instruction 2 tells the user marks the mandatory columns.
constexpr lxw_color_t kRequiredFill = 0x0C558D;
constexpr lxw_color_t kOptionalFill = 0x116466;
constexpr lxw_color_t kWhite = 0xFFFFFF;
// The row height is in points and the column widths are in libxlsxwriter's character units.
constexpr double kHeaderRowHeight = 30;
constexpr double kClassesWidth = 60;
constexpr double kInstructionsWidth = 110;

// Two pupils to replace: a former one with a matricule, a new one without.
const std::vector<std::vector<std::string>> kExampleRows = {
    {"AHOUANSOU", "Koffi Marc", "M", "14/03/2011", "Cotonou", "MAT-2025-4F7A21", "4ème", "Ancien",
     "AHOUANSOU", "Pierre", "Père", "97 12 34 56"},
    {"DOSSA", "Aïcha Grâce", "F", "02/09/2012", "Porto-Novo", "", "5ème", "Nouveau", "DOSSA",
     "Clarisse", "Mère", "96 45 78 10"},
};

// The empty second line leaves row 2 of the sheet blank, because writeText writes nothing for
// empty text without a format.
std::vector<std::string> instructionLines(const StudentImportTemplate& form) {
  return {
      "Canevas d’import des élèves · " + form.schoolName + " · " + form.yearName,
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
}

lxw_worksheet* addSheet(lxw_workbook* workbook, const char* name) {
  return requireWorkbookObject(workbook_add_worksheet(workbook, name));
}

void writeText(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const std::string& text,
               lxw_format* format = nullptr) {
  // Empty text with no format leaves the cell absent instead of storing an empty string. For
  // example, DOSSA's empty matricule (example row 1, column 5) leaves F3 empty. With a format,
  // even empty text is written, so the styling still shows.
  if (text.empty() && format == nullptr) return;
  checkWorkbookCall(worksheet_write_string(sheet, row, column, text.c_str(), format));
}

// Header text is bold and white on a solid fill, vertically centred and wrapped. Wrapping lets a
// long label such as the birth-date one fit within the 30-point header row.
lxw_format* headerFormat(lxw_workbook* workbook, lxw_color_t fill) {
  lxw_format* format = requireWorkbookObject(workbook_add_format(workbook));
  format_set_bold(format);
  format_set_font_color(format, kWhite);
  format_set_pattern(format, LXW_PATTERN_SOLID);
  format_set_bg_color(format, fill);
  format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
  format_set_text_wrap(format);
  return format;
}

void writePupilsSheet(lxw_workbook* workbook) {
  lxw_worksheet* sheet = addSheet(workbook, "Élèves");
  lxw_format* required = headerFormat(workbook, kRequiredFill);
  lxw_format* optional = headerFormat(workbook, kOptionalFill);
  checkWorkbookCall(worksheet_set_row(sheet, 0, kHeaderRowHeight, nullptr));
  const std::vector<StudentImportColumn>& columns = studentImportColumns();
  for (size_t index = 0; index < columns.size(); ++index) {
    const StudentImportColumn& column = columns[index];
    // The header's column index is also the column's position in the list, so the example rows
    // must use the same order.
    const auto col = static_cast<lxw_col_t>(index);
    checkWorkbookCall(worksheet_set_column(sheet, col, col, column.width, nullptr));
    writeText(sheet, 0, col, std::string(column.label), column.required ? required : optional);
  }
  // Birth dates are written as text: a date cell would show in the reader's own date format,
  // not in the DD/MM/YYYY the header asks for.
  for (size_t row = 0; row < kExampleRows.size(); ++row) {
    for (size_t col = 0; col < kExampleRows[row].size(); ++col) {
      writeText(sheet, static_cast<lxw_row_t>(row + 1), static_cast<lxw_col_t>(col),
                kExampleRows[row][col]);
    }
  }
}

void writeClassesSheet(lxw_workbook* workbook, const StudentImportTemplate& form) {
  lxw_worksheet* sheet = addSheet(workbook, "Classes");
  checkWorkbookCall(worksheet_set_column(sheet, 0, 0, kClassesWidth, nullptr));
  writeText(sheet, 0, 0, "Classes actives · copiez le libellé exact dans la colonne Classe");
  lxw_row_t row = 1;
  // Names that are blank or only spaces are skipped, and `row` advances only when a name is
  // written.
  for (const std::string& name : form.classNames) {
    if (!trimmed(name).empty()) writeText(sheet, row++, 0, name);
  }
  // If `row` is still 1, no name was written. For example, class names {"", " "} put the fallback
  // sentence in A2.
  if (row == 1) {
    writeText(sheet, row, 0,
              "Aucune classe active\u00a0: créez d’abord vos classes dans Administration.");
  }
}

void writeInstructionsSheet(lxw_workbook* workbook, const StudentImportTemplate& form) {
  lxw_worksheet* sheet = addSheet(workbook, "Consignes");
  checkWorkbookCall(worksheet_set_column(sheet, 0, 0, kInstructionsWidth, nullptr));
  const std::vector<std::string> lines = instructionLines(form);
  for (size_t row = 0; row < lines.size(); ++row) {
    writeText(sheet, static_cast<lxw_row_t>(row), 0, lines[row]);
  }
}

// The moment, read on the machine's clock, as the instant the library dates the file with.
std::time_t instantOf(const ExportMoment& moment) {
  // The fields are filled from the calendar day. For example, 2025-03-14 gives tm_year 125 and
  // tm_mon 2, and seconds stay 0 from `local{}`. tm_isdst = -1 lets mktime decide daylight saving,
  // and mktime reads the fields as local time.
  const std::chrono::year_month_day day{moment.day};
  std::tm local{};
  local.tm_year = static_cast<int>(day.year()) - 1900;
  local.tm_mon = static_cast<int>(unsigned(day.month())) - 1;
  local.tm_mday = static_cast<int>(unsigned(day.day()));
  local.tm_hour = moment.hour;
  local.tm_min = moment.minute;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

void setProperties(lxw_workbook* workbook, const StudentImportTemplate& form,
                   const ExportMoment& moment) {
  // `properties` holds char pointers into these strings, so they are declared here to outlive the
  // workbook_set_properties call that reads them.
  std::string title = "Canevas import élèves";
  std::string author = "Tembra School Vantrel";
  std::string company = form.schoolName;
  lxw_doc_properties properties{};
  properties.title = title.data();
  properties.author = author.data();
  properties.company = company.data();
  properties.created = instantOf(moment);
  checkWorkbookCall(workbook_set_properties(workbook, &properties));
}

}  // namespace
}  // namespace student_import_template

const std::vector<StudentImportColumn>& studentImportColumns() {
  // This function-local static is built on first use and shared by every later call. Its order is
  // the order of the header columns and of each example row's entries.
  static const std::vector<StudentImportColumn> columns = {
      {"lastName", "Nom", true, 20},
      {"firstName", "Prénom(s)", true, 24},
      {"gender", "Sexe (M/F)", false, 11},
      {"birthDate", "Date de naissance (JJ/MM/AAAA)", false, 26},
      {"birthPlace", "Lieu de naissance", false, 20},
      {"matricule", "Matricule", false, 14},
      {"className", "Classe", true, 14},
      {"enrollmentType", "Type (Nouveau/Ancien)", false, 20},
      {"guardianLastName", "Nom du responsable", false, 22},
      {"guardianFirstName", "Prénom du responsable", false, 22},
      {"guardianRelationship", "Lien (Père/Mère/Tuteur)", false, 22},
      {"guardianPhone", "Téléphone du responsable", false, 24},
  };
  return columns;
}

void writeStudentImportTemplate(const StudentImportTemplate& form, const ExportMoment& moment,
                                const std::filesystem::path& path) {
  using namespace student_import_template;
  WorkbookFile workbook(path, /*constantMemory=*/false);
  // Sheets are added in tab order (Élèves, Classes, Consignes), and the properties are set before
  // finish completes the file.
  writePupilsSheet(workbook.get());
  writeClassesSheet(workbook.get(), form);
  writeInstructionsSheet(workbook.get(), form);
  setProperties(workbook.get(), form, moment);
  workbook.finish();
}

}  // namespace vantrel
