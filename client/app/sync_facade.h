#pragma once
// Synchronisation as the shell and the status screen show it (sync/app_sync_state.h,
// sync/sync_status_view.h): the shell's summary, worded, the status screen's parts, and the
// screen's actions, each answering the message to show.

#include <optional>
#include <string>
#include <vector>

#include "records/outbox.h"
#include "sync/app_sync_state.h"
#include "sync/sync_status_view.h"

namespace vantrel {

class WorkspaceStore;

// The shell's sync summary.
struct SyncSummary {
  bool online = true;  // false also while the service cannot be reached
  std::string state;   // "pending", "syncing", "synced" or "error"
  std::string label;   // "Hors connexion · 3 en attente", "Synchronisé"…
  int64_t pending = 0;
  int64_t conflicts = 0;
  int64_t failures = 0;
  std::optional<std::string> lastSyncedAt;
  std::optional<std::string> lastSyncError;
  std::vector<SyncNotice> notices;
  std::string notificationsSummary;  // "2 éléments à consulter", "Tout est à jour"
};

// What the status screen is drawn from (syncStatusView words it).
struct SyncStatus {
  AppSyncSnapshot snapshot;
  std::vector<Conflict> conflicts;
  std::vector<Failure> failures;  // the last is the latest
  std::optional<std::string> lastSyncError;
};

class SyncFacade {
 public:
  SyncFacade(WorkspaceStore& workspace, AppSyncState& sync) : workspace_(workspace), sync_(sync) {}

  SyncSummary summary();
  // The interface's connectivity events; back online, what waits is sent.
  SyncSummary setOnline(bool online);
  // "Synchroniser maintenant": the message to show, or the failure raised.
  std::string synchronize();
  SyncRetry retryFailures();
  std::string discardFailure(const std::string& mutationId);
  // `choice`: "keep_local" or "keep_server".
  std::string resolveConflict(const std::string& conflictId, const std::string& choice);
  std::string cleanUpStaleConflicts();
  SyncStatus status();
  std::vector<Conflict> conflicts();
  std::vector<Failure> failures();

 private:
  WorkspaceStore& workspace_;
  AppSyncState& sync_;
};

}  // namespace vantrel
