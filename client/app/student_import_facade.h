#pragma once
// The pupils' spreadsheet import, for its screen: the template to download, a filled-in file
// read into a preview where every row is checked, the preview checked again after the page's
// corrections, and the ready rows created as pupils of the year the screens work in (the work
// context's year). The reader is client/output/spreadsheet.h, the rows' rules
// client/domain/students/student_import.h, the creation student_import_run.h.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "export_files.h"
#include "students/student_import.h"

namespace vantrel {

class AccountSession;
class Clock;
class RandomSource;
class WorkContextStore;
class WorkspaceStore;

// What the import tells the rest of the program while it runs; called on the importing
// thread. Either may be empty.
struct StudentImportNotices {
  std::function<void(size_t done, size_t total)> progress;
  // Once at the end of an import that created pupils (the "students" scope of the screens).
  std::function<void()> studentsChanged;
};

struct StudentImportFacadeParts {
  AccountSession& session;
  WorkspaceStore& workspace;
  WorkContextStore& workContext;
  const Clock& clock;
  RandomSource& random;
  const ExportFiles& exportFiles;
  StudentImportNotices notices;
};

struct StudentImportOptions {
  bool canImport = false;            // students.write
  std::vector<std::string> classes;  // the labels the rows may name; empty without the right
  size_t maxFileBytes = 0;           // the largest file the reader accepts
  std::string fileTooLargeMessage;   // the reader's refusal of a larger one
};

struct StudentImportPreviewRow {
  ImportRow row;
  std::vector<std::string> issues;  // none: the row is ready
};

struct StudentImportPreview {
  std::vector<StudentImportPreviewRow> rows;  // file order
  size_t detected = 0;
  size_t ready = 0;
  size_t toCorrect = 0;
};

struct StudentImportOutcome {
  size_t created = 0;
  std::string notice;  // "3 élèves importés.", "1 élève importé.", "" when none was created
  std::vector<std::string> failures;  // "Ligne 4 · DOE Jean : <message>"
  // The rows that needed correction or were refused, checked again.
  StudentImportPreview preview;
  bool done = false;  // nothing refused and no row to correct
};

// Each operation raises UserError "Aucun établissement n’est ouvert." when no school is open,
// and every one but `options` the guard's message when the active post lacks students.write.
// Rows are checked against the year's classes the post sees (class order, the first 200) and
// the matricules of the year's pupils the register lists, archived ones included.
class StudentImportFacade {
 public:
  explicit StudentImportFacade(StudentImportFacadeParts parts) : parts_(std::move(parts)) {}

  StudentImportOptions options();
  // "Canevas_import_eleves.xlsx" in the export files' folder: the school's and year's names,
  // the class labels. Raises UserError (code "export_failed") when it cannot be written.
  ExportedFile writeTemplate();
  // The preview of a file's bytes (its format told by its bytes, whatever its name): its sheet
  // whose name folds to "eleves", else its first. Raises
  // UserError with the reader's sentence (code "unreadable_file"), "Le fichier est illisible."
  // when the reader fails without one, or importRowsOfSheet's "Aucune ligne élève
  // exploitable : …". Nothing is written.
  StudentImportPreview read(const std::string& bytes);
  StudentImportPreview validate(const std::vector<ImportRow>& rows);
  // Checks `rows` again, then creates the ready ones (importStudents), reporting progress and
  // the change of the pupils through the notices.
  StudentImportOutcome run(const std::vector<ImportRow>& rows);

 private:
  struct Checks;
  std::string openSchoolId() const;
  std::string yearId() const;
  // Raises unless the school is open and the post has students.write.
  void requireImportRight() const;
  Checks checks() const;
  StudentImportPreview preview(const std::vector<ImportRow>& rows, const Checks& checks) const;

  StudentImportFacadeParts parts_;
};

}  // namespace vantrel
