// sync.setOnline, sync.synchronize, sync.retryFailures, sync.discardFailure,
// sync.resolveConflict, sync.status, sync.cleanUpStaleConflicts, sync.conflicts, sync.failures.

#include "rpc/area_methods.h"
#include "rpc/shell_protocol.h"
#include "rpc/sync_protocol.h"

namespace vantrel {

// The online flag is read with no fallback value, unlike the optional parameters elsewhere that
// pass one, so a request must state it.
void fromJson(const Json& json, OnlineParams& params) {
  params.online = boolParam(json, "online");
}

void fromJson(const Json& json, FailureParams& params) {
  params.mutationId = textParam(json, "mutationId");
}

void fromJson(const Json& json, ConflictChoiceParams& params) {
  params.conflictId = textParam(json, "conflictId");
  params.choice = textParam(json, "choice");
}

// The status's four parts go through syncStatusView, so sync.setOnline and sync.status answer in
// the very same shape.
Json toJson(const SyncStatus& status) {
  return syncStatusView(status.snapshot, status.conflicts, status.failures, status.lastSyncError);
}

// Every handler captures the facade by reference, so the Application must outlive the binder that
// holds these lambdas.
void addSyncMethods(RpcBinder& binder, Application& app) {
  SyncFacade& sync = app.sync();
  binder.add<OnlineParams>("sync.setOnline", [&sync](const OnlineParams& params) {
    // Switching the mode answers with the whole status rather than a bare flag, so the screen can
    // redraw from this one reply.
    return toJson(sync.setOnline(params.online));
  });
  binder.add("sync.synchronize", [&sync] { return Json{{"message", sync.synchronize()}}; });
  binder.add("sync.retryFailures", [&sync] {
    const SyncRetry retry = sync.retryFailures();
    // The retry's count travels next to its message so the interface can show both.
    return Json{{"count", retry.count}, {"message", retry.message}};
  });
  binder.add<FailureParams>("sync.discardFailure", [&sync](const FailureParams& params) {
    return Json{{"message", sync.discardFailure(params.mutationId)}};
  });
  binder.add<ConflictChoiceParams>(
      "sync.resolveConflict", [&sync](const ConflictChoiceParams& params) {
        return Json{{"message", sync.resolveConflict(params.conflictId, params.choice)}};
      });
  binder.add("sync.status", [&sync] { return toJson(sync.status()); });
  binder.add("sync.cleanUpStaleConflicts", [&sync] {
    return Json{{"message", sync.cleanUpStaleConflicts()}};
  });
  // Each list is wrapped in an object under one key rather than sent as a bare array.
  binder.add("sync.conflicts", [&sync] { return Json{{"conflicts", listJson(sync.conflicts())}}; });
  binder.add("sync.failures", [&sync] { return Json{{"failures", listJson(sync.failures())}}; });
}

}  // namespace vantrel
