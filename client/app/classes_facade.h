#pragma once
// The open school's classes and programs, for the class list, the class form, the class file
// and the program manager (client/domain/classes holds the rules). Every operation works in
// the year the screens work in (the work context's year); a school without years has no
// classes to show.

#include <optional>
#include <string>
#include <vector>

#include "classes/class_file_csv.h"
#include "classes/class_forms.h"
#include "classes/class_list.h"
#include "classes/class_workspace.h"
#include "classes/programs.h"
#include "finance/tuition_change.h"

namespace vantrel {

class AccountSession;
class RandomSource;
class WorkContextStore;
class WorkspaceStore;

// A file the core wrote, as the page downloads it.
struct CsvFile {
  std::string fileName;
  std::string mimeType;  // "text/csv;charset=utf-8"
  std::string content;   // the file's bytes
};

struct ClassesFacadeParts {
  AccountSession& session;
  WorkspaceStore& workspace;
  WorkContextStore& workContext;
  RandomSource& random;
};

// Each operation raises UserError "Aucun établissement n’est ouvert." when no school is open,
// and the guard's message when the active post lacks the permission it needs.
class ClassesFacade {
 public:
  explicit ClassesFacade(ClassesFacadeParts parts) : parts_(parts) {}

  ClassFormOptions formOptions();
  // The form of the class, or of a new class of the year without one (classFormData).
  ClassForm formData(const std::optional<std::string>& classId);
  // classes.write; returns the class's identifier. A changed tuition is written with the
  // class's tariff (finance/tuition_change.h: fees.write, and archives.execute to replace a
  // plan pupils are assigned to); when pupils are already charged the tuition, answers the
  // confirmation instead, writing nothing, until `applyTuitionChangeToStudents` is given.
  ClassSaveResult save(const ClassForm& form, bool applyTuitionChangeToStudents = false);
  // classes.write and archives.execute.
  void archive(const std::string& classId);

  // classes.read; none for a class the year does not have.
  std::optional<ClassWorkspace> workspace(const std::string& classId);
  std::vector<EligibleStudent> eligibleStudents(const std::string& query);
  // The CSV of the tab "students" (reports.read) or "results" (results.read and
  // reports.read), written by the product's CSV writer; kClassNotFound for a class the year
  // does not have.
  CsvFile exportTab(const std::string& classId, const std::string& tab, const std::string& search);
  // The year's active classes in class order.
  std::vector<ClassChoice> choices();

  std::vector<ProgramRow> programs();
  // classes.write; returns the program's identifier.
  std::string saveProgram(const ProgramForm& form);
  // archives.execute.
  void archiveProgram(const std::string& programId);

 private:
  std::string openSchoolId() const;
  std::string yearId() const;

  ClassesFacadeParts parts_;
};

}  // namespace vantrel
