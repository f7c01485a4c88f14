#pragma once
// The shell's methods on the wire: the application's state, which many methods answer with,
// the school context, the work context and the global search (the table in host/README.md).

#include <string>

#include "rpc/rpc_binder.h"
#include "shell_facade.h"
#include "sync_facade.h"

namespace vantrel {

// {"workstation", "sync", "workContext" (an option or null), "context"}.
Json toJson(const AppState& state);
// {"online", "state", "label", "pending", "conflicts", "failures", "lastSyncedAt",
// "lastSyncError", "notices": [{"title", "text", "to"}], "notificationsSummary"}.
Json toJson(const SyncSummary& summary);
// The school context, with "stats" and "departmentFigures" when a school is open.
Json toJson(const SchoolContextView& view);

struct PeriodParams {
  std::string periodId;
};
void fromJson(const Json& json, PeriodParams& params);

struct WorkContextParams {
  std::string kind;
  std::string id;
};
void fromJson(const Json& json, WorkContextParams& params);

struct SearchParams {
  std::string query;
};
void fromJson(const Json& json, SearchParams& params);

}  // namespace vantrel
