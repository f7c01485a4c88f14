// app.state, school.context, school.selectPeriod, context.get, context.select, search.global.

#include "rpc/area_methods.h"
#include "rpc/shell_protocol.h"

namespace vantrel {

Json toJson(const SyncSummary& summary) {
  // Each notice keeps only its title, text and target. lastSyncedAt and lastSyncError go through
  // optionalJson because they may hold no value.
  Json notices = Json::array();
  for (const SyncNotice& notice : summary.notices) {
    notices.push_back({{"title", notice.title}, {"text", notice.text}, {"to", notice.to}});
  }
  return Json{{"online", summary.online},
              {"state", summary.state},
              {"label", summary.label},
              {"pending", summary.pending},
              {"conflicts", summary.conflicts},
              {"failures", summary.failures},
              {"lastSyncedAt", optionalJson(summary.lastSyncedAt)},
              {"lastSyncError", optionalJson(summary.lastSyncError)},
              {"notices", std::move(notices)},
              {"notificationsSummary", summary.notificationsSummary}};
}

Json toJson(const AppState& state) {
  // `workContext` is written as null when the state holds none, while the other three keys are
  // always present.
  return Json{{"workstation", toJson(state.workstation)},
              {"sync", toJson(state.sync)},
              {"workContext", state.workContext ? toJson(*state.workContext) : Json(nullptr)},
              {"context", toJson(state.context)}};
}

Json toJson(const SchoolContextView& view) {
  Json json = toJson(view.context);
  // The statistics and the department figures are added only when `stats` holds a value. Without
  // it, the answer is the context alone.
  if (view.stats) {
    json["stats"] = toJson(*view.stats);
    json["departmentFigures"] = view.departmentFigures;
  }
  return json;
}

void fromJson(const Json& json, PeriodParams& params) {
  params.periodId = textParam(json, "periodId");
}

void fromJson(const Json& json, WorkContextParams& params) {
  params.kind = textParam(json, "kind");
  params.id = textParam(json, "id");
}

void fromJson(const Json& json, SearchParams& params) {
  params.query = textParam(json, "query");
}

// Every handler captures `shell` by reference, so `app` must outlive the calls made through
// `binder`.
void addShellMethods(RpcBinder& binder, Application& app) {
  ShellFacade& shell = app.shell();
  binder.add("app.state", [&shell] { return toJson(shell.appState()); });
  binder.add("school.context", [&shell] { return toJson(shell.schoolContext()); });
  // The answer is whatever selectPeriod returns, converted to JSON, so the interface gets the
  // result of the change in the same reply.
  binder.add<PeriodParams>("school.selectPeriod", [&shell](const PeriodParams& params) {
    return toJson(shell.selectPeriod(params.periodId));
  });
  binder.add("context.get", [&shell] { return toJson(shell.workContext()); });
  binder.add<WorkContextParams>("context.select", [&shell](const WorkContextParams& params) {
    return toJson(shell.selectWorkContext(params.kind, params.id));
  });
  binder.add<SearchParams>("search.global", [&shell](const SearchParams& params) {
    // The search results are wrapped under "results" rather than returned as a bare array.
    return Json{{"results", listJson(shell.search(params.query))}};
  });
}

}  // namespace vantrel
