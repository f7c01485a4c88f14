/*
 * Assembles what the shell shows from the workstation, the sync facade, the work context store and
 * the workspace. schoolContext is the one computed view: it counts the school's figures within the
 * sections the active post works in, for the context's year, and derives the department figures
 * from those counts and the post's permissions. Selecting a period changes the store, then
 * rebuilds that view.
 */
#include "shell_facade.h"

#include "access/post_scope.h"
#include "session/account_session.h"
#include "shell/department_figures.h"
#include "sync/workspace_store.h"
#include "workstation/workstation_shared.h"

namespace vantrel {

AppState ShellFacade::appState() {
  AppState state{.workstation = parts_.workstation.state(), .sync = parts_.sync.summary()};
  state.workContext = parts_.workContext.view().current;
  state.context = parts_.workContext.schoolContext();
  return state;
}

SchoolContextView ShellFacade::schoolContext() {
  SchoolContextView view{.context = parts_.workContext.schoolContext()};
  const WorkspacePtr workspace = parts_.workspace.workspace();
  // Without an open workspace the view carries the context only, with no stats and no department
  // figures.
  if (!workspace) return view;
  const std::vector<std::string> sections = sectionsOfActivePost(
      parts_.session.activePost(), workspace->records, parts_.session.deviceId());
  const std::optional<std::string> yearId =
      view.context.year ? std::optional(view.context.year->id) : std::nullopt;
  SchoolStats stats = computeSchoolStats(parts_.workspace.readView(), yearId, sections);
  // Taken from the workspace itself, overwriting whatever computeSchoolStats put there.
  stats.pendingSync = workspace->pendingSync;
  // Computed before stats is moved into the view, which would leave it unusable.
  view.departmentFigures = departmentFigures(stats, parts_.workstation.state().postPermissions);
  view.stats = std::move(stats);
  return view;
}

SchoolContextView ShellFacade::selectPeriod(const std::string& periodId) {
  parts_.workContext.selectPeriod(periodId);
  return schoolContext();
}

WorkContextView ShellFacade::workContext() {
  return parts_.workContext.view();
}

WorkContextView ShellFacade::selectWorkContext(const std::string& kind, const std::string& id) {
  return parts_.workContext.select(kind, id);
}

std::vector<SearchResult> ShellFacade::search(const std::string& query) {
  const WorkContextView context = parts_.workContext.view();
  // A work context with no current option is passed as a null pointer.
  return globalSearch(parts_.workspace.readView(), context.current ? &*context.current : nullptr,
                      parts_.workstation.state().postPermissions, query);
}

}  // namespace vantrel
