/*
 * Passes the years screens' calls to the years rules. Reads take the workspace's read view and the
 * open school's id, so they fail with "no_school" when nothing is open. Changes are given the
 * workspace store, the session's active post and, where a record is created, the random source;
 * they do not call openSchoolId here. setStatus also moves the work context to a year it has just
 * activated.
 */
#include "years_facade.h"

#include "session/account_session.h"
#include "shell/work_context_store.h"
#include "support/user_error.h"
#include "sync/workspace_store.h"
#include "years/year_changes.h"

namespace vantrel {

// A null workspace pointer means no school is open; every read below starts here, so each of them
// raises this error first.
std::string YearsFacade::openSchoolId() const {
  const WorkspacePtr workspace = parts_.workspace.workspace();
  if (!workspace) throw UserError("Aucun établissement n’est ouvert.", "no_school");
  return workspace->schoolId;
}

std::vector<SchoolYearRow> YearsFacade::list() {
  return listRemoteSchoolYears(parts_.workspace.readView(), openSchoolId());
}

YearPage YearsFacade::page(const std::string& yearId) {
  std::optional<YearPage> page =
      getRemoteYearWorkspace(parts_.workspace.readView(), openSchoolId(), yearId);
  // The rule reports an unknown year as an empty optional; the screen gets it as a UserError with
  // code "not_found" instead.
  if (!page) throw UserError("Cette année scolaire n’existe pas dans l’école active.", "not_found");
  return std::move(*page);
}

YearForm YearsFacade::newForm() {
  return newSchoolYearForm(parts_.workspace.readView(), openSchoolId(), parts_.clock);
}

YearForm YearsFacade::withAddedPeriod(const YearForm& form) {
  // Qualified with the namespace so the call reaches the free function, not this member of the
  // same name, which would call itself forever.
  return vantrel::withAddedPeriod(form);
}

YearForm YearsFacade::withoutPeriod(const YearForm& form, size_t index) {
  return vantrel::withoutPeriod(form, index);
}

std::string YearsFacade::create(const YearForm& form) {
  return createRemoteSchoolYear(parts_.workspace, parts_.session.activePost(), form, parts_.random);
}

void YearsFacade::update(const YearEdit& edit) {
  updateRemoteSchoolYear(parts_.workspace, parts_.session.activePost(), edit.yearId, edit.name,
                         edit.startsOn, edit.endsOn);
}

std::string YearsFacade::savePeriod(const PeriodForm& form) {
  return saveRemotePeriod(parts_.workspace, parts_.session.activePost(), form, parts_.random);
}

void YearsFacade::setStatus(const std::string& yearId, const std::string& status) {
  setRemoteYearStatus(parts_.workspace, parts_.session.activePost(), yearId, status);
  // Runs only once setRemoteYearStatus has returned, so a refused or failed change leaves the work
  // context as it was; any status other than kYearActive leaves it alone.
  if (status == kYearActive) parts_.workContext.select("school_year", yearId);
}

}  // namespace vantrel
