#pragma once
// The sync status screen, display-ready: the state counter, the counters, the shell's notices,
// the latest failure worded, the conflicts labelled and named; and the messages of the screen's
// actions. Dates stay ISO 8601; the interface formats them.

#include <optional>
#include <string>
#include <vector>

#include "records/outbox.h"
#include "support/json.h"
#include "sync/app_sync_state.h"
#include "sync/workspace_store.h"

namespace vantrel {

// "Hors connexion", "Conflits à résoudre", "Erreur", "En attente" or "À jour", first match.
std::string syncStateCounter(const AppSyncSnapshot& snapshot);

// The French name of a record type ("fee_plan" → "Plan de frais"); any other type with its
// underscores replaced by blanks.
std::string syncEntityLabel(const std::string& entityType);

// A payload's `name`, `title`, `label`, `matricule` or `id` (the first non-blank text or
// number), else "Données structurées".
std::string syncPayloadName(const Json& payload);

// "<kind> : <name>" of a rejected entry. A command counts as a `payment` named by its
// aggregate; a mutation is named by its data, else its record identifier, else
// "Donnée concernée".
std::string syncFailureLine(const Failure& failure);

// The text of a rejection code; a code without a text of its own is shown as is.
std::string syncFailureErrorText(const std::string& code);

// The whole screen as JSON: {online, network, state, counters {pending, failures, conflicts},
// lastSyncedAt, lastSyncError, notices [{title, text}], latestFailure (null or {mutationId,
// line, error}), canCleanUp, conflicts [{id, entityLabel, entityId, localName, serverName,
// serverVersion, detectedAt, hasLocalMutation}]}. `failures` in the store's order: the last is
// the latest.
Json syncStatusView(const AppSyncSnapshot& snapshot, const std::vector<Conflict>& conflicts,
                    const std::vector<Failure>& failures,
                    const std::optional<std::string>& lastSyncError = std::nullopt);

// "Retirer cette tentative": discards the failure; returns the message to show.
std::string discardSyncFailure(WorkspaceStore& store, const std::string& mutationId);

// "Garder local" / "Garder serveur": resolves the conflict (raising what the store raises);
// returns the message to show.
std::string resolveSyncConflict(WorkspaceStore& store, const std::string& conflictId,
                                const std::string& choice);

// "Réessayer les envois": requeues every failure, then sends them when online (the message of
// "Synchroniser maintenant", its failure raised); offline, says how many wait for the
// connection.
struct SyncRetry {
  int count = 0;  // entries requeued
  std::string message;
};
SyncRetry retrySyncFailures(WorkspaceStore& store, AppSyncState& sync);

}  // namespace vantrel
