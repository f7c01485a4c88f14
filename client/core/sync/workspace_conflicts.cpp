// What the user decides about what the service refused: requeue or drop failures, and settle
// conflicts with the local or the service's version.

#include <algorithm>
#include <map>

#include "records/merge.h"
#include "sync/sync_errors.h"
#include "sync/workspace_store.h"

namespace vantrel {
namespace {}  // namespace

// Turns every failure back into an unsent outbox entry with a new mutation identifier and
// timestamp, and returns how many were requeued.
int WorkspaceStore::retryFailures() {
  int requeued = 0;
  {
    std::lock_guard lock(mutex_);
    // With nothing to requeue, returns 0 without writing or notifying.
    if (!workspace_ || !state_ || state_->failures.empty()) return 0;
    std::vector<OutboxEntryPtr> entries;
    for (const auto& failure : state_->failures) {
      OutboxEntry entry = failure.operation;
      entry.mutationId = newId();
      entry.clientUpdatedAt = now();
      entry.sent = false;
      entries.push_back(makeEntry(std::move(entry)));
    }
    state_->outbox = mergeIntoOutbox(state_->outbox, entries);
    // A rejected creation was hidden and dropped: it shows again, pending.
    state_->records = applyPendingOperations(state_->schoolId, state_->records, entries);
    requeued = static_cast<int>(state_->failures.size());
    state_->failures.clear();
    state_->lastSyncError.reset();
    rebuildWorkspaceLocked(true);
    storeLocked();
  }
  // Listeners are told only after the lock is released.
  notify();
  return requeued;
}

void WorkspaceStore::discardFailure(const std::string& mutationId) {
  {
    std::lock_guard lock(mutex_);
    if (!state_) return;
    // An unknown identifier removes nothing, yet the last error is still cleared and the state is
    // stored.
    std::erase_if(state_->failures,
                  [&](const Failure& failure) { return failure.mutationId == mutationId; });
    state_->lastSyncError.reset();
    // Keeps the current workspace's loadedFromSnapshot flag, or passes true when no workspace is
    // open.
    rebuildWorkspaceLocked(workspace_ ? workspace_->loadedFromSnapshot : true);
    storeLocked();
  }
  notify();
}

void WorkspaceStore::resolveConflict(const std::string& conflictId, const std::string& choice) {
  bool flush = false;
  {
    std::lock_guard lock(mutex_);
    if (!workspace_ || !state_) throw UserError(kNoSchoolOpenMessage, "no_school");
    auto found = std::find_if(state_->conflicts.begin(), state_->conflicts.end(),
                              [&](const Conflict& conflict) { return conflict.id == conflictId; });
    if (found == state_->conflicts.end()) {
      throw UserError("Ce conflit a déjà été résolu ou n’existe plus.", "not_found");
    }
    // Copied before erasing, since the erase invalidates found.
    const Conflict conflict = *found;
    state_->conflicts.erase(found);
    if (choice == "keep_local") {
      // Sent again as a new entry, on the service's version.
      for (auto& entry : state_->outbox) {
        // Every outbox entry carrying the conflict's mutation identifier is replaced; if none is
        // left, nothing is sent again.
        if (entry->mutationId != conflict.mutationId) continue;
        OutboxEntry copy = *entry;
        copy.mutationId = newId();
        copy.baseVersion = conflict.serverVersion;
        copy.clientUpdatedAt = now();
        copy.sent = false;
        entry = makeEntry(std::move(copy));
      }
      // The flush runs only after the lock is released, since flushPending ends up taking the same
      // mutex.
      flush = browserOnline_;
    } else {
      // Any other choice keeps the service's version: the local entry is dropped, and the record
      // becomes the service's copy, or is removed when the service has none.
      std::erase_if(state_->outbox, [&](const OutboxEntryPtr& entry) {
        return entry->mutationId == conflict.mutationId;
      });
      RecordSet::Editor editor(state_->records);
      if (conflict.server) {
        RecordFields server = recordFromJson(toJson(*conflict.server));
        server.schoolId = state_->schoolId;
        editor.put(server);
      } else {
        editor.remove(conflict.entityType, conflict.entityId);
      }
      state_->records = editor.finish();
      // Later edits of the record now start from the service's version.
      state_->outbox = rebaseAfterAcknowledgement(
          state_->outbox, {{conflict.entityType, conflict.entityId, conflict.serverVersion}});
      // The other pending changes are laid back over the records so that they stay visible.
      if (!state_->outbox.empty()) {
        state_->records = applyPendingOperations(state_->schoolId, state_->records, state_->outbox);
      }
    }
    rebuildWorkspaceLocked(!state_->outbox.empty());
    storeLocked();
  }
  notify();
  dataChanged("sync");
  // An error from this flush reaches the caller after the conflict has already been resolved and
  // stored.
  if (flush) flushPending();
}

// Clears the conflicts that have no local mutation. For each record, the newest one is resolved as
// keep_server and the older ones are simply dropped; versions 3 and 5 of one class give 5
// resolved, 3 dropped and "2 conflit(s)".
std::string WorkspaceStore::cleanUpStaleConflicts() {
  std::vector<std::string> toResolve;
  size_t cleaned = 0;
  {
    std::lock_guard lock(mutex_);
    if (!workspace_ || !state_) throw UserError(kNoSchoolOpenMessage, "no_school");
    // Per record, the stale conflict with the highest service version (latest on ties).
    std::map<std::pair<std::string, std::string>, const Conflict*> latest;
    for (const auto& conflict : state_->conflicts) {
      if (conflict.hasLocalMutation) continue;
      auto& kept = latest[{conflict.entityType, conflict.entityId}];
      // On equal versions, detectedAt is compared as text, and the >= lets the later conflict in
      // the list win.
      if (!kept || conflict.serverVersion > kept->serverVersion ||
          (conflict.serverVersion == kept->serverVersion &&
           conflict.detectedAt >= kept->detectedAt)) {
        kept = &conflict;
      }
    }
    std::vector<std::string> dropped;
    for (const auto& conflict : state_->conflicts) {
      if (conflict.hasLocalMutation) continue;
      ++cleaned;
      if (latest[{conflict.entityType, conflict.entityId}] == &conflict) {
        toResolve.push_back(conflict.id);
      } else {
        dropped.push_back(conflict.id);
      }
    }
    // Nothing is changed or stored when every conflict has a local mutation.
    if (cleaned == 0) {
      return "Aucun conflit obsolète ne peut être nettoyé automatiquement. Les conflits avec une "
             "modification locale doivent être résolus individuellement.";
    }
    // Every stale record keeps one conflict to resolve, so at least one resolveConflict call below
    // stores this erasure and notifies listeners.
    std::erase_if(state_->conflicts, [&](const Conflict& conflict) {
      return std::find(dropped.begin(), dropped.end(), conflict.id) != dropped.end();
    });
  }
  // Runs outside the lock because resolveConflict locks mutex_ itself; a conflict resolved in the
  // meantime makes it throw not_found.
  for (const auto& id : toResolve) resolveConflict(id, "keep_server");
  return std::to_string(cleaned) + " conflit(s) obsolète(s) nettoyé(s).";
}

}  // namespace vantrel
