/*
 * Serves the shell and the status screen by forwarding to the app's sync state and the workspace
 * store. Every call reads them afresh, and nothing is kept between calls.
 */
#include "sync_facade.h"

#include "sync/workspace_store.h"

namespace vantrel {

// Built from one snapshot so that its counts agree with each other. Only the last sync error comes
// from the workspace counters.
SyncSummary SyncFacade::summary() {
  const AppSyncSnapshot snapshot = sync_.snapshot();
  SyncSummary summary{.online = isConnected(snapshot),
                      .state = syncStateName(snapshot.syncState),
                      .label = syncLabel(snapshot),
                      .pending = snapshot.pendingSync,
                      .conflicts = snapshot.conflicts,
                      .failures = snapshot.failures,
                      .lastSyncedAt = snapshot.lastSyncedAt,
                      .lastSyncError = workspace_.counters().lastSyncError,
                      .notices = syncNotices(snapshot)};
  // Must follow the notices, since it is worded from their count.
  summary.notificationsSummary = notificationsSummary(summary.notices.size());
  return summary;
}

SyncSummary SyncFacade::setOnline(bool online) {
  // The summary is read after the change, so it already reflects the new connectivity.
  sync_.setOnline(online);
  return summary();
}

std::string SyncFacade::synchronize() {
  return sync_.synchronizeNow();
}

SyncRetry SyncFacade::retryFailures() {
  return retrySyncFailures(workspace_, sync_);
}

std::string SyncFacade::discardFailure(const std::string& mutationId) {
  return discardSyncFailure(workspace_, mutationId);
}

std::string SyncFacade::resolveConflict(const std::string& conflictId, const std::string& choice) {
  return resolveSyncConflict(workspace_, conflictId, choice);
}

std::string SyncFacade::cleanUpStaleConflicts() {
  return workspace_.cleanUpStaleConflicts();
}

SyncStatus SyncFacade::status() {
  // The snapshot and the store's conflicts, failures and last error are read one after the other,
  // not from a single view.
  return SyncStatus{.snapshot = sync_.snapshot(),
                    .conflicts = workspace_.conflicts(),
                    .failures = workspace_.failures(),
                    .lastSyncError = workspace_.counters().lastSyncError};
}

std::vector<Conflict> SyncFacade::conflicts() {
  return workspace_.conflicts();
}

std::vector<Failure> SyncFacade::failures() {
  return workspace_.failures();
}

}  // namespace vantrel
