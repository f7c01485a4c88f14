/*
 * Carries the calls of the class and program screens to the classes functions. Reads receive the
 * workspace's read view, the open school and the work context's year; writes receive the workspace
 * itself, the active post and the random source. exportTab also checks permissions, builds one
 * tab's table from the class file and writes it as CSV text.
 */
#include "classes_facade.h"

#include "access/guards.h"
#include "classes/class_changes.h"
#include "output/csv_file.h"
#include "session/account_session.h"
#include "shell/work_context_store.h"
#include "support/user_error.h"
#include "sync/workspace_store.h"

namespace vantrel {

std::string ClassesFacade::openSchoolId() const {
  return openSchoolOf(parts_.workspace);
}

std::string ClassesFacade::yearId() const {
  const SchoolContext context = parts_.workContext.schoolContext();
  // An empty year id when the work context has no year.
  return context.year ? context.year->id : "";
}

ClassFormOptions ClassesFacade::formOptions() {
  return classFormOptions(parts_.workspace.readView(), openSchoolId(), yearId());
}

ClassForm ClassesFacade::formData(const std::optional<std::string>& classId) {
  const std::string schoolId = openSchoolId();
  // The context is read once, so the year's id, start and end all come from the same snapshot.
  const SchoolContext context = parts_.workContext.schoolContext();
  std::optional<std::string_view> asked;
  // The string_view points into `classId`, which lives until classFormData returns.
  if (classId) asked = *classId;
  // Without a year, the id and both dates are passed as empty strings.
  return classFormData(
      parts_.workspace.readView(), schoolId, asked, context.year ? context.year->id : "",
      context.year ? context.year->startsOn : "", context.year ? context.year->endsOn : "");
}

ClassSaveResult ClassesFacade::save(const ClassForm& form, bool applyTuitionChangeToStudents) {
  return saveRemoteClass(parts_.workspace, parts_.session.activePost(), yearId(), form,
                         applyTuitionChangeToStudents, parts_.random);
}

void ClassesFacade::archive(const std::string& classId) {
  archiveRemoteClass(parts_.workspace, parts_.session.activePost(), classId);
}

std::optional<ClassWorkspace> ClassesFacade::workspace(const std::string& classId) {
  // Raises when the active post lacks classes.read, before anything is read.
  requirePermission(parts_.session.activePost(), kClassesRead);
  return getRemoteClassWorkspace(parts_.workspace.readView(), openSchoolId(), classId, yearId());
}

std::vector<EligibleStudent> ClassesFacade::eligibleStudents(const std::string& query) {
  return listRemoteEligibleStudents(parts_.workspace.readView(), openSchoolId(), yearId(), query);
}

CsvFile ClassesFacade::exportTab(const std::string& classId, const std::string& tab,
                                 const std::string& search) {
  const std::optional<ActivePostContext> post = parts_.session.activePost();
  // The "results" tab needs results.read and reports.read; any other tab needs only reports.read.
  if (tab == "results") requirePermission(post, "results.read");
  requirePermission(post, "reports.read");
  const std::optional<ClassWorkspace> file =
      getRemoteClassWorkspace(parts_.workspace.readView(), openSchoolId(), classId, yearId());
  // A class missing from the open school's year is refused with "not_found" rather than producing
  // an empty file.
  if (!file) throw UserError(std::string(kClassNotFound), "not_found");
  const std::optional<ClassTabTable> table = classTabTable(*file, tab, search);
  // classTabTable gives none for a tab it cannot export, which is refused as "invalid_tab".
  if (!table) throw UserError("Cet onglet ne s’exporte pas.", "invalid_tab");
  std::vector<std::vector<CsvValue>> lines;
  // One line for the headers plus one per row, for example 30 rows give 31 lines.
  lines.reserve(table->rows.size() + 1);
  // The header strings become the first line of CsvValue cells.
  lines.emplace_back(table->headers.begin(), table->headers.end());
  lines.insert(lines.end(), table->rows.begin(), table->rows.end());
  // The file takes its name from the table and is given the CSV type.
  return CsvFile{.fileName = table->fileName, .mimeType = kCsvMimeType, .content = csvText(lines)};
}

std::vector<ClassChoice> ClassesFacade::choices() {
  return classChoices(parts_.workspace.readView(), openSchoolId(), yearId());
}

std::vector<ProgramRow> ClassesFacade::programs() {
  return listRemotePrograms(parts_.workspace.readView(), openSchoolId(), yearId());
}

std::string ClassesFacade::saveProgram(const ProgramForm& form) {
  // Returns the identifier of the saved program, drawing on the random source.
  return saveRemoteProgram(parts_.workspace, parts_.session.activePost(), form, parts_.random);
}

void ClassesFacade::archiveProgram(const std::string& programId) {
  // Refused by the guard when the active post may not archive.
  archiveRemoteProgram(parts_.workspace, parts_.session.activePost(), programId);
}

}  // namespace vantrel
