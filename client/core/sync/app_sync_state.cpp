/*
 * Keeps the shell's picture of synchronisation in one snapshot guarded by a mutex. Two sources
 * feed it: the store's sync-state notifications through onSyncState, and the flushes started here,
 * which mark the state syncing, call the store, then copy its counters. The free functions turn a
 * snapshot into the label, the notices and the summary text. isConnected decides what the screens
 * show, while only the online flag gates a flush.
 */
#include "sync/app_sync_state.h"

namespace vantrel {
namespace {

// Conflicts or failures outweigh pending work: 2 pending with 1 failure is error, 2 pending alone
// is pending, and none is synced.
SyncState stateFor(int64_t conflicts, int64_t failures, int64_t pending) {
  if (conflicts > 0 || failures > 0) return SyncState::kError;
  return pending > 0 ? SyncState::kPending : SyncState::kSynced;
}

}  // namespace

const char* syncStateName(SyncState state) {
  switch (state) {
    case SyncState::kPending:
      return "pending";
    case SyncState::kSyncing:
      return "syncing";
    case SyncState::kSynced:
      return "synced";
    case SyncState::kError:
      return "error";
  }
  // Reached only for a value outside the four enumerators.
  return "pending";
}

bool isConnected(const AppSyncSnapshot& snapshot) {
  return snapshot.online && snapshot.serviceReachable;
}

std::string syncLabel(const AppSyncSnapshot& snapshot) {
  if (!isConnected(snapshot)) {
    return snapshot.pendingSync > 0
               ? "Hors connexion · " + std::to_string(snapshot.pendingSync) + " en attente"
               : "Hors connexion";
  }
  switch (snapshot.syncState) {
    case SyncState::kSynced:
      return "Synchronisé";
    case SyncState::kSyncing:
      return "Synchronisation…";
    case SyncState::kError:
      return "À vérifier";
    case SyncState::kPending:
      break;
  }
  return "À synchroniser";
}

std::vector<SyncNotice> syncNotices(const AppSyncSnapshot& snapshot) {
  std::vector<SyncNotice> notices;
  if (!isConnected(snapshot)) {
    notices.push_back({"Connexion interrompue", "Vantrel continue de fonctionner hors connexion."});
  }
  // An error replaces the pending notice even when changes are waiting.
  if (snapshot.syncState == SyncState::kError) {
    notices.push_back({"Synchronisation à vérifier", "Une erreur demande votre attention."});
  } else if (snapshot.pendingSync > 0) {
    notices.push_back(
        {"Données à synchroniser", std::to_string(snapshot.pendingSync) + " modification" +
                                       (snapshot.pendingSync > 1 ? "s" : "") + " en attente."});
  }
  return notices;
}

std::string notificationsSummary(size_t count) {
  if (count == 0) return "Tout est à jour";
  return std::to_string(count) + " élément" + (count > 1 ? "s" : "") + " à consulter";
}

AppSyncState::AppSyncState(WorkspaceStore& store) : store_(store) {
  snapshot_.online = store.online();
  store_.addListener({[this](const SyncStateEvent& event) { onSyncState(event); }, {}});
}

AppSyncSnapshot AppSyncState::snapshot() const {
  std::lock_guard lock(mutex_);
  return snapshot_;
}

void AppSyncState::onSyncState(const SyncStateEvent& event) {
  std::lock_guard lock(mutex_);
  snapshot_.conflicts = event.conflicts;
  snapshot_.failures = event.errors;
  snapshot_.pendingSync = event.pending;
  snapshot_.lastSyncedAt = event.lastSyncedAt;
  snapshot_.serviceReachable = event.serviceReachable;
  // While a flush runs, a notification does not overturn `syncing`; flushAndCount sets the final
  // state when the store returns.
  if (snapshot_.syncState != SyncState::kSyncing)
    snapshot_.syncState = stateFor(event.conflicts, event.errors, event.pending);
}

void AppSyncState::setOnline(bool online) {
  {
    std::lock_guard lock(mutex_);
    snapshot_.online = online;
    if (!online && snapshot_.syncState == SyncState::kSyncing)
      snapshot_.syncState = SyncState::kPending;
  }
  // The store is told after the lock is released, so any notification it sends back into
  // onSyncState can take the mutex.
  store_.setOnline(online);
}

void AppSyncState::synchronize() {
  {
    std::lock_guard lock(mutex_);
    if (!snapshot_.online || !store_.workspace() || snapshot_.syncState == SyncState::kSyncing)
      return;
  }
  try {
    flushAndCount();
  } catch (const std::exception&) {
    // The state says `error`; the store keeps the message.
  }
}

std::string AppSyncState::synchronizeNow() {
  if (!snapshot().online) {
    return "La connexion est indisponible. Les changements seront envoyés dès son retour.";
  }
  const int64_t before = store_.counters().pending;
  // Unlike synchronize, a failure is not caught here and reaches the caller.
  flushAndCount();
  // Counts what left the queue: 5 pending before and 2 after gives 3. Edits added during the flush
  // can make the difference negative, which is shown as 0.
  const int64_t sent = std::max<int64_t>(0, before - store_.counters().pending);
  return std::to_string(sent) + " mutation(s) envoyée(s).";
}

void AppSyncState::flushAndCount() {
  {
    std::lock_guard lock(mutex_);
    snapshot_.syncState = SyncState::kSyncing;
  }
  try {
    store_.flushPending();
  } catch (const std::exception&) {
    std::lock_guard lock(mutex_);
    snapshot_.syncState = SyncState::kError;
    // Rethrown after marking the error; the counters are not refreshed on this path.
    throw;
  }
  applyRemoteSyncState();
}

void AppSyncState::applyRemoteSyncState() {
  // The counters are read before locking. serviceReachable stays as the last notification set it,
  // and the computed state replaces syncing.
  const SyncCounters counters = store_.counters();
  std::lock_guard lock(mutex_);
  snapshot_.conflicts = counters.conflicts;
  snapshot_.failures = counters.failures;
  snapshot_.pendingSync = counters.pending;
  snapshot_.lastSyncedAt = counters.lastSyncedAt;
  snapshot_.syncState = stateFor(counters.conflicts, counters.failures, counters.pending);
}

}  // namespace vantrel
