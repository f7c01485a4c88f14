#pragma once
// The application's view of synchronisation, for the shell and the status screen: online or
// not, the sync state (pending, syncing, synced, error), the counters, the shell's label and
// notices, and the manual "Synchroniser maintenant". It follows the workspace store's
// notifications and the interface's online/offline events.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sync/sync_events.h"
#include "sync/workspace_store.h"

namespace vantrel {

enum class SyncState { kPending, kSyncing, kSynced, kError };

const char* syncStateName(SyncState state);

struct AppSyncSnapshot {
  bool online = true;  // the connectivity flag the interface reported
  bool serviceReachable = true;
  SyncState syncState = SyncState::kPending;
  int64_t conflicts = 0;
  int64_t failures = 0;
  int64_t pendingSync = 0;
  std::optional<std::string> lastSyncedAt;
};

// A notice of the shell's notification list; each leads to the status screen.
struct SyncNotice {
  std::string title;
  std::string text;
  std::string to = "/app/status";  // every sync notice leads to the status screen
};

// Whether the service can be reached: the machine is online and the last call to the service
// did not fail for want of a network. Decides what the screens call "Hors connexion"; only
// the connectivity flag decides whether a sync may be attempted.
bool isConnected(const AppSyncSnapshot& snapshot);

// The shell's sync label for a snapshot ("Hors connexion · 3 en attente", "Synchronisé"…).
std::string syncLabel(const AppSyncSnapshot& snapshot);
// Up to two notices: the lost connection, then what needs attention or is waiting.
std::vector<SyncNotice> syncNotices(const AppSyncSnapshot& snapshot);
// The line under the notifications heading: "2 éléments à consulter", or "Tout est à jour".
std::string notificationsSummary(size_t count);

class AppSyncState {
 public:
  // Listens to the store's sync-state notifications from now on.
  explicit AppSyncState(WorkspaceStore& store);

  AppSyncSnapshot snapshot() const;

  // The interface's connectivity events. Going online synchronises.
  void setOnline(bool online);
  // Flushes unless offline, without an open school, or while syncing; takes the counters
  // over afterwards. A failure leaves the state `error` (the store keeps its message).
  void synchronize();
  // "Synchroniser maintenant": the message to show, or the failure raised.
  std::string synchronizeNow();
  // The counters as the store has them now.
  void applyRemoteSyncState();

 private:
  void onSyncState(const SyncStateEvent& event);
  // Flushes as `syncing`, then takes the counters over; a failure leaves `error` and is raised.
  void flushAndCount();

  WorkspaceStore& store_;
  mutable std::mutex mutex_;
  AppSyncSnapshot snapshot_;
};

}  // namespace vantrel
