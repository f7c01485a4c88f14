/*
 * Backs the pupils' import screen. Each public operation first calls openSchoolId, either directly
 * (options) or through requireImportRight, and then reads the year's classes and existing
 * matricules into a Checks value. read turns a workbook's bytes into cells of one sheet and then
 * into rows. validate takes rows the page sends back. preview attaches every validation issue to
 * its row and counts the rows. run re-checks the rows and hands only the ready ones to
 * importStudents. It then previews the leftover rows against checks read again after the writes.
 */
#include "student_import_facade.h"

#include <exception>

#include "access/guards.h"
#include "classes/class_list.h"
#include "classes/record_writes.h"
#include "output/cell_text.h"
#include "output/spreadsheet.h"
#include "output/student_import_template.h"
#include "output/styled_workbook.h"
#include "session/account_session.h"
#include "shell/work_context_store.h"
#include "students/student_import_run.h"
#include "students/student_records.h"
#include "students/student_register.h"
#include "support/clock.h"
#include "support/user_error.h"
#include "sync/workspace_store.h"

namespace vantrel {
namespace {

// The screen loads the year's classes a page at a time; it shows and checks against the first.
constexpr size_t kMaxImportClasses = 200;
// Used when the reader fails with an empty message or with an exception other than OutputError.
constexpr std::string_view kUnreadableFile = "Le fichier est illisible.";
constexpr std::string_view kUnreadableFileCode = "unreadable_file";

// Converts one reader cell into the form the row rules take. Text and dates keep their text, and
// numbers carry both a display text and the value.
ImportCell importCell(const SpreadsheetCell& cell) {
  switch (cell.kind) {
    case SpreadsheetCell::Kind::kText:
      return {.kind = ImportCell::Kind::kText, .text = cell.text};
    case SpreadsheetCell::Kind::kDate:
      return {.kind = ImportCell::Kind::kDate, .text = cell.text};
    case SpreadsheetCell::Kind::kNumber:
      // The number as the sheet shows it: 97123456, not 9.7123456e7 nor 97123456.000000.
      return {.kind = ImportCell::Kind::kNumber,
              .text = normalizedCellText(ExportCell(cell.number)),
              .number = cell.number};
    case SpreadsheetCell::Kind::kBoolean:
      // Booleans are held in `number`: any non-zero value gives "true" (1 → "true"), and 0 gives
      // "false".
      return {.kind = ImportCell::Kind::kText, .text = cell.number != 0 ? "true" : "false"};
    case SpreadsheetCell::Kind::kEmpty:
      break;
  }
  // Empty cells fall through to a default ImportCell.
  return {};
}

// The pupils' sheet of a workbook: the one named "Élèves" (accents, case and spacing aside),
// else the first; none for a workbook without sheets.
const SpreadsheetSheet* studentsSheet(const std::vector<SpreadsheetSheet>& sheets) {
  for (const SpreadsheetSheet& sheet : sheets) {
    // The first sheet whose folded name matches wins, even if several do.
    if (foldImportText(sheet.name) == "eleves") return &sheet;
  }
  return sheets.empty() ? nullptr : &sheets.front();
}

// Every std::exception from the reader becomes a UserError with code "unreadable_file". Other
// exception types pass through unchanged.
std::vector<SpreadsheetSheet> readSheets(const std::string& bytes) {
  try {
    return readSpreadsheet(bytes);
  } catch (const OutputError& error) {
    const std::string message = error.what();
    throw UserError(message.empty() ? std::string(kUnreadableFile) : message,
                    std::string(kUnreadableFileCode));
  } catch (const std::exception&) {
    throw UserError(std::string(kUnreadableFile), std::string(kUnreadableFileCode));
  }
}

// 0 → "", 1 → "1 élève importé.", 3 → "3 élèves importés.".
std::string importNotice(size_t created) {
  if (created == 0) return "";
  return std::to_string(created) + (created == 1 ? " élève importé." : " élèves importés.");
}

}  // namespace

// What the rows are checked against, read once per operation.
struct StudentImportFacade::Checks {
  std::vector<ClassChoice> classes;
  std::vector<std::string> matricules;
};

std::string StudentImportFacade::openSchoolId() const {
  return openSchoolOf(parts_.workspace);
}

// Empty when the work context has no year.
std::string StudentImportFacade::yearId() const {
  const SchoolContext context = parts_.workContext.schoolContext();
  return context.year ? context.year->id : "";
}

void StudentImportFacade::requireImportRight() const {
  // Called only for its raise, so the no-school error comes before the permission error.
  openSchoolId();
  requirePermission(parts_.session.activePost(), kStudentsWrite);
}

// Classes and matricules are read from the same read view.
StudentImportFacade::Checks StudentImportFacade::checks() const {
  const ReadView view = parts_.workspace.readView();
  const std::string schoolId = openSchoolId();
  const std::string year = yearId();
  Checks checks;
  checks.classes = classChoices(view, schoolId, year);
  // Rows naming a class past the first 200 are checked against a list that lacks it.
  if (checks.classes.size() > kMaxImportClasses) checks.classes.resize(kMaxImportClasses);
  // Both filters are blank, so the whole year is listed. Pupils without a matricule add nothing to
  // compare against.
  for (const StudentRegisterRow& row : listRemoteStudents(view, schoolId, year, "", "")) {
    if (!row.matricule.empty()) checks.matricules.push_back(row.matricule);
  }
  return checks;
}

StudentImportPreview StudentImportFacade::preview(const std::vector<ImportRow>& rows,
                                                  const Checks& checks) const {
  StudentImportPreview preview;
  preview.rows.reserve(rows.size());
  // One preview row per input row, at the same index, which run relies on.
  for (const ImportRow& row : rows) preview.rows.push_back({row, {}});
  // Issues come in row order, so each is the next row's of its line from where the last one
  // was found (the rows the page sends back could repeat a line).
  size_t at = 0;
  for (const ImportRowIssue& issue : validateImportRows(rows, checks.classes, checks.matricules)) {
    size_t index = at;
    while (index < rows.size() && rows[index].line != issue.line) ++index;
    // An issue whose line is not found from `at` onwards is dropped.
    if (index == rows.size()) continue;
    preview.rows[index].issues.push_back(issue.message);
    at = index;
  }
  preview.detected = rows.size();
  for (const StudentImportPreviewRow& row : preview.rows) {
    // Every row counts once, as ready when it has no issue and as to-correct otherwise, so ready +
    // toCorrect == detected.
    ++(row.issues.empty() ? preview.ready : preview.toCorrect);
  }
  return preview;
}

// Needs no right: it reports the right in canImport and lists classes only when the post has it.
StudentImportOptions StudentImportFacade::options() {
  openSchoolId();
  const SpreadsheetLimits limits;
  StudentImportOptions options{
      .canImport = isPermissionAllowed(parts_.session.activePost(), kStudentsWrite),
      .classes = {},
      .maxFileBytes = limits.maxFileBytes,
      .fileTooLargeMessage = spreadsheetTooLargeMessage(limits)};
  if (options.canImport) {
    for (const ClassChoice& choice : checks().classes) options.classes.push_back(choice.label);
  }
  return options;
}

ExportedFile StudentImportFacade::writeTemplate() {
  requireImportRight();
  const SchoolContext context = parts_.workContext.schoolContext();
  StudentImportTemplate form{.schoolName = context.school.name,
                             .yearName = context.year ? context.year->name : "",
                             .classNames = {}};
  // The same capped class list the rows are checked against, so the template never offers a class
  // the check would lack.
  for (const ClassChoice& choice : checks().classes) form.classNames.push_back(choice.label);
  return parts_.exportFiles.writeWith(kStudentImportTemplateFileName, kXlsxMimeType,
                                      [&form](const std::filesystem::path& path) {
                                        writeStudentImportTemplate(form, exportMomentNow(), path);
                                      });
}

StudentImportPreview StudentImportFacade::read(const std::string& bytes) {
  requireImportRight();
  const std::vector<SpreadsheetSheet> sheets = readSheets(bytes);
  std::vector<std::vector<ImportCell>> cells;
  // With no sheet, an empty grid still goes to importRowsOfSheet.
  if (const SpreadsheetSheet* sheet = studentsSheet(sheets)) {
    cells.reserve(sheet->rows.size());
    for (const std::vector<SpreadsheetCell>& row : sheet->rows) {
      // Each sheet row yields one cell row, empty ones included, so positions stay aligned with
      // the sheet.
      std::vector<ImportCell>& converted = cells.emplace_back();
      converted.reserve(row.size());
      for (const SpreadsheetCell& cell : row) converted.push_back(importCell(cell));
    }
  }
  return preview(importRowsOfSheet(cells), checks());
}

StudentImportPreview StudentImportFacade::validate(const std::vector<ImportRow>& rows) {
  requireImportRight();
  return preview(rows, checks());
}

StudentImportOutcome StudentImportFacade::run(const std::vector<ImportRow>& rows) {
  requireImportRight();
  // One Checks value serves both the check and importStudents, so pupils are created against the
  // very class list the rows passed.
  const Checks before = checks();
  const StudentImportPreview checked = preview(rows, before);
  std::vector<ImportRow> ready;
  std::vector<size_t> readyIndex;  // in `rows`
  // True for rows left to show after the import: first those with issues, later those
  // importStudents refuses.
  std::vector<bool> remains(rows.size(), false);
  for (size_t index = 0; index < rows.size(); ++index) {
    if (checked.rows[index].issues.empty()) {
      ready.push_back(rows[index]);
      readyIndex.push_back(index);
    } else {
      remains[index] = true;
    }
  }

  // One date set for the whole import.
  const StudentDates dates = studentDatesAt(parts_.clock.nowMillis());
  const StudentImportResult result =
      importStudents(parts_.workspace, parts_.session.activePost(), yearId(), ready, before.classes,
                     dates, parts_.random, parts_.notices.progress);
  // Fires only when pupils were created and a callback was given.
  if (result.created > 0 && parts_.notices.studentsChanged) parts_.notices.studentsChanged();

  // The rows to correct and the refused ones, in their order.
  for (const size_t index : result.failedRows) remains[readyIndex[index]] = true;
  std::vector<ImportRow> remaining;
  for (size_t index = 0; index < rows.size(); ++index) {
    if (remains[index]) remaining.push_back(rows[index]);
  }
  StudentImportOutcome outcome;
  outcome.created = result.created;
  outcome.notice = importNotice(result.created);
  outcome.failures = result.failures;
  // False when any row was refused or any row needed correction, even if others were created.
  outcome.done = result.failures.empty() && checked.toCorrect == 0;
  // Checks are read again so the new pupils' matricules are part of the re-check.
  outcome.preview = preview(remaining, checks());
  return outcome;
}

}  // namespace vantrel
