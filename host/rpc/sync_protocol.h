#pragma once
// The synchronisation's methods on the wire: sync.* (the table in host/README.md).

#include <string>

#include "rpc/rpc_binder.h"
#include "sync_facade.h"

namespace vantrel {

// sync.setOnline: {online}.
struct OnlineParams {
  bool online = true;
};
void fromJson(const Json& json, OnlineParams& params);

// sync.discardFailure: {mutationId}.
struct FailureParams {
  std::string mutationId;
};
void fromJson(const Json& json, FailureParams& params);

// sync.resolveConflict: {conflictId, choice ("keep_local" or "keep_server")}.
struct ConflictChoiceParams {
  std::string conflictId;
  std::string choice;
};
void fromJson(const Json& json, ConflictChoiceParams& params);

// The status screen as syncStatusView words it (sync/sync_status_view.h).
Json toJson(const SyncStatus& status);

}  // namespace vantrel
