#pragma once
// What the shell shows around every screen: the application's state (the workstation, the
// sync summary, the work context and the school context), the school context with its figures
// for the launcher, the work context switcher, and the global search.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "school/school_context.h"
#include "shell/global_search.h"
#include "shell/work_context_store.h"
#include "sync_facade.h"
#include "workstation/workstation_state.h"

namespace vantrel {

class AccountSession;
class WorkspaceStore;
class WorkstationShared;

// What the interface reloads after every change of session, school or post.
struct AppState {
  WorkstationState workstation;
  SyncSummary sync;
  std::optional<WorkContextOption> workContext;
  SchoolContext context;
};

// The school context with what the launcher shows of it.
struct SchoolContextView {
  SchoolContext context;
  // Counted within the active post's sections, in the context's year; only with a school open.
  std::optional<SchoolStats> stats;
  // Each department's two figures for the active post (see department_figures.h).
  std::map<std::string, std::vector<std::string>> departmentFigures;
};

struct ShellFacadeParts {
  AccountSession& session;
  WorkspaceStore& workspace;
  WorkstationShared& workstation;
  WorkContextStore& workContext;
  SyncFacade& sync;
};

class ShellFacade {
 public:
  explicit ShellFacade(ShellFacadeParts parts) : parts_(parts) {}

  AppState appState();

  SchoolContextView schoolContext();
  // Shows another period of the context's year ("Période introuvable." for any other).
  SchoolContextView selectPeriod(const std::string& periodId);

  WorkContextView workContext();
  // A year also becomes the selected year ("Contexte de travail introuvable." when unknown).
  WorkContextView selectWorkContext(const std::string& kind, const std::string& id);

  // At most kMaxSearchResults results within the work context, for the active post.
  std::vector<SearchResult> search(const std::string& query);

 private:
  ShellFacadeParts parts_;
};

}  // namespace vantrel
