// Sending the outbox and pulling the service's changes, and the automatic retry.

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "api/api_error.h"
#include "records/merge.h"
#include "sync/sync_errors.h"
#include "sync/workspace_store.h"

namespace vantrel {
namespace {

constexpr size_t kBatchSize = 100;

using Pair = std::pair<std::string, std::string>;

Pair pairOf(const OutboxEntry& entry) {
  return entry.isCommand() ? Pair{"", entry.mutationId} : Pair{entry.entityType, entry.entityId};
}

// The next entries to send: the first hundred not waiting on a conflict, and at most one per
// record — a later edit of a record waits until the earlier one is answered, then goes out
// on the version the service gave it.
std::vector<OutboxEntryPtr> nextBatch(const OfflineState& state) {
  std::unordered_set<std::string_view> inConflict;
  for (const auto& conflict : state.conflicts) inConflict.insert(conflict.mutationId);
  std::set<Pair> waiting;
  std::vector<OutboxEntryPtr> batch;
  for (const auto& entry : state.outbox) {
    if (batch.size() == kBatchSize) break;
    const bool fresh = waiting.insert(pairOf(*entry)).second;
    if (!fresh || inConflict.count(entry->mutationId)) continue;
    batch.push_back(entry);
  }
  return batch;
}

// Seals the batch's entries in the outbox: from now on the service may have applied them, so
// they must be stored as sent before they leave. Returns whether any was not sealed yet.
bool sealBatch(OfflineState& state, const std::vector<OutboxEntryPtr>& batch) {
  std::unordered_set<std::string_view> sending;
  for (const auto& entry : batch) {
    if (!entry->sent) sending.insert(entry->mutationId);
  }
  if (sending.empty()) return false;
  for (auto& entry : state.outbox) {
    if (!entry->sent && sending.count(entry->mutationId)) entry = sealed(entry);
  }
  return true;
}

const Json& listOf(const Json& answer, const char* name) {
  static const Json kEmpty = Json::array();
  auto it = answer.find(name);
  return it != answer.end() && it->is_array() ? *it : kEmpty;
}

std::string textOf(const Json& item, const char* field) {
  auto it = item.find(field);
  return it != item.end() && it->is_string() ? it->get<std::string>() : "";
}

}  // namespace

WorkspacePtr WorkspaceStore::flushPending() {
  std::lock_guard flushing(flushMutex_);
  return flushLocked();
}

WorkspacePtr WorkspaceStore::flushLocked() {
  std::string schoolId;
  {
    std::lock_guard lock(mutex_);
    if (!workspace_) throw UserError("Aucun établissement n’est ouvert.", "no_school");
    if (!state_) {
      throw UserError("Le stockage hors connexion n’est pas initialisé.", "no_offline_state");
    }
    schoolId = state_->schoolId;
  }
  try {
    ApiClient& client = dependencies_.session.authenticatedClient();
    bool limitedToSections = false;
    {
      std::lock_guard lock(mutex_);
      limitedToSections = !activeSectionsLocked().empty();
    }
    bool conflictSeen = false;
    while (true) {
      std::vector<OutboxEntryPtr> batch;
      Json operations = Json::array();
      {
        std::lock_guard lock(mutex_);
        if (!state_ || state_->schoolId != schoolId) return workspace_;
        batch = nextBatch(*state_);
        if (batch.empty()) break;
        for (const auto& entry : batch) operations.push_back(toWireJson(*entry));
        if (sealBatch(*state_, batch)) storeLocked();
      }

      const Json answer = client.push(schoolId, operations);

      const Json& acknowledged = listOf(answer, "acknowledged");
      const Json& rejected = listOf(answer, "rejected");
      const Json& reported = listOf(answer, "conflicts");
      {
        std::lock_guard lock(mutex_);
        if (!state_ || state_->schoolId != schoolId) return workspace_;
        OfflineState& state = *state_;
        std::unordered_map<std::string, OutboxEntryPtr> sent;
        for (const auto& entry : batch) sent.emplace(entry->mutationId, entry);

        // Acknowledged: the service's records replace the optimistic ones.
        std::unordered_set<std::string> done;
        std::vector<RecordFields> returned;
        std::vector<AcknowledgedVersion> acknowledgedVersions;
        std::vector<int64_t> acknowledgedCursors;
        for (const auto& item : acknowledged) {
          const std::string mutationId = textOf(item, "mutationId");
          done.insert(mutationId);
          auto cursor = item.find("cursor");
          if (cursor != item.end() && cursor->is_number_integer())
            acknowledgedCursors.push_back(cursor->get<int64_t>());
          auto records = item.find("records");
          if (records != item.end() && records->is_array()) {
            for (const auto& record : *records) returned.push_back(recordFromJson(record));
          }
          auto entry = sent.find(mutationId);
          auto version = item.find("version");
          if (entry != sent.end() && entry->second->isMutation() && version != item.end() &&
              version->is_number_integer()) {
            acknowledgedVersions.push_back(
                {entry->second->entityType, entry->second->entityId, version->get<int64_t>()});
          }
        }
        // Later edits of an acknowledged record move onto the version the service gave it.
        state.outbox = rebaseAfterAcknowledgement(state.outbox, acknowledgedVersions);
        std::unordered_set<std::string> rejectedIds;
        for (const auto& item : rejected) {
          const std::string mutationId = textOf(item, "mutationId");
          auto entry = sent.find(mutationId);
          if (entry == sent.end()) continue;
          rejectedIds.insert(mutationId);
          Failure failure;
          failure.mutationId = mutationId;
          failure.code = textOf(item, "code");
          failure.detectedAt = now();
          failure.operation = *entry->second;
          failure.operation.sent = false;
          state.failures.push_back(std::move(failure));
        }
        std::erase_if(state.outbox, [&](const OutboxEntryPtr& entry) {
          return done.count(entry->mutationId) || rejectedIds.count(entry->mutationId);
        });
        std::erase_if(state.conflicts,
                      [&](const Conflict& conflict) { return done.count(conflict.mutationId); });
        std::erase_if(state.failures,
                      [&](const Failure& failure) { return done.count(failure.mutationId); });

        for (const auto& item : reported) {
          const std::string mutationId = textOf(item, "mutationId");
          auto entry = sent.find(mutationId);
          Conflict conflict;
          conflict.mutationId = mutationId;
          conflict.entityType = textOf(item, "entityType");
          conflict.entityId = textOf(item, "entityId");
          conflict.detectedAt = now();
          conflict.hasLocalMutation = entry != sent.end();
          if (entry != sent.end()) {
            conflict.localPayload =
                entry->second->isCommand() ? entry->second->payload : entry->second->data;
          }
          auto server = item.find("server");
          if (server != item.end() && server->is_object()) {
            conflict.server = Record(recordFromJson(*server));
            conflict.serverPayload = Json::parse(conflict.server->data());
            conflict.serverVersion = conflict.server->version();
          }
          auto existing =
              std::find_if(state.conflicts.begin(), state.conflicts.end(),
                           [&](const Conflict& other) { return other.mutationId == mutationId; });
          if (existing != state.conflicts.end()) {
            conflict.id = existing->id;
            *existing = std::move(conflict);
          } else {
            conflict.id = newId();
            state.conflicts.push_back(std::move(conflict));
          }
          conflictSeen = true;
        }

        RecordSet records = applyAcknowledgedRecords(schoolId, state.records, returned);
        records = dropRejectedCreations(records, batch, rejectedIds);
        // Edits still waiting for a record the service just returned stay visible over it.
        std::unordered_map<std::string_view, std::vector<std::string_view>> touched;  // id → types
        for (const auto& record : returned) touched[record.entityId].push_back(record.entityType);
        auto wasReturned = [&](std::string_view type, std::string_view id) {
          auto found = touched.find(id);
          return found != touched.end() &&
                 std::find(found->second.begin(), found->second.end(), type) != found->second.end();
        };
        std::vector<OutboxEntryPtr> stillPending;
        for (const auto& entry : state.outbox) {
          const bool overlays =
              entry->isMutation()
                  ? wasReturned(entry->entityType, entry->entityId)
                  : entry->optimisticRecord && wasReturned(entry->optimisticRecord->entityType(),
                                                           entry->optimisticRecord->entityId());
          if (overlays) stillPending.push_back(entry);
        }
        state.records = stillPending.empty()
                            ? std::move(records)
                            : applyPendingOperations(schoolId, records, stillPending);
        // The change log positions right after ours hold our own changes, already folded:
        // the pull need not bring them back. Positions another device took in between stop
        // this, and a post limited to sections always pulls (its writes may revoke records).
        if (!limitedToSections) {
          std::sort(acknowledgedCursors.begin(), acknowledgedCursors.end());
          for (int64_t cursor : acknowledgedCursors) {
            if (cursor == state.cursor + 1) state.cursor = cursor;
          }
        }
        state.lastSyncError.reset();
        serviceUnreachable_ = false;
        // The next batch is sealed in this same write, which spares it a durable write of
        // its own before it leaves.
        if (!acknowledged.empty() || !rejected.empty() || !reported.empty())
          sealBatch(state, nextBatch(state));
        rebuildWorkspaceLocked(false);
        storeLocked();
      }
      notify();
      if (acknowledged.empty() && rejected.empty() && reported.empty()) {
        throw UserError("La synchronisation n’a acquitté aucune modification.", "sync_empty");
      }
    }

    pullLocked(client, schoolId);
    if (conflictSeen) {
      throw UserError("Une modification doit être vérifiée avant son envoi.", "sync_conflict");
    }
    std::vector<Failure> failures = this->failures();
    if (!failures.empty()) throw UserError(failuresMessage(failures), "sync_rejected");
  } catch (const std::exception& error) {
    recordFlushFailure(error);
    throw;
  }
  dataChanged("sync");
  return workspace();
}

void WorkspaceStore::pullLocked(ApiClient& client, const std::string& schoolId) {
  int64_t cursor;
  {
    std::lock_guard lock(mutex_);
    cursor = state_->cursor;
  }
  // Pages are folded as they come; the records are taken from the state at each fold, so
  // that local changes made meanwhile are kept.
  while (true) {
    const Json page = client.pull(schoolId, cursor);
    std::vector<PulledChange> changes;
    for (const auto& item : listOf(page, "changes")) {
      if (textOf(item, "schoolId") != schoolId) {
        throw UserError("Le serveur a renvoyé un changement d’une autre école.", "sync_school");
      }
      changes.push_back(pulledChangeFromJson(item));
    }
    int64_t pageCursor = cursor;
    auto answered = page.find("cursor");
    if (answered != page.end() && answered->is_number_integer())
      pageCursor = std::max(cursor, answered->get<int64_t>());
    const bool hasMore = page.value("hasMore", false);
    {
      std::lock_guard lock(mutex_);
      if (!state_ || state_->schoolId != schoolId) return;
      RecordSet records = applyPulledChanges(schoolId, state_->records, changes);
      RecordSet::Editor editor(records);
      for (const auto& revoked : listOf(page, "revocations")) {
        editor.remove(textOf(revoked, "entityType"), textOf(revoked, "entityId"));
      }
      state_->records = editor.finish();
      state_->cursor = std::max(state_->cursor, pageCursor);
    }
    cursor = pageCursor;
    if (!hasMore) break;
    if (changes.empty()) {
      throw UserError("Le serveur indique des changements sans fournir de page suivante.",
                      "sync_paging");
    }
  }
  {
    std::lock_guard lock(mutex_);
    if (!state_ || state_->schoolId != schoolId) return;
    state_->records = applyPendingOperations(schoolId, state_->records, state_->outbox);
    state_->lastSyncedAt = now();
    state_->lastSyncError.reset();
    state_->retryAttempt = 0;
    state_->nextRetryAt.reset();
    serviceUnreachable_ = false;
    dependencies_.retryTimer.cancel();
    rebuildWorkspaceLocked(false);
    storeLocked();
  }
  notify();
}

void WorkspaceStore::recordFlushFailure(const std::exception& error) {
  // The service no longer holds a post for this session (locked or archived meanwhile): the
  // post is forgotten here too, as when opening the school, and the post screen follows.
  if (auto refusal = dynamic_cast<const VantrelApiError*>(&error);
      refusal && refusal->code() == "post_locked") {
    dependencies_.session.clearActivePost();
  }
  bool retry = false;
  {
    std::lock_guard lock(mutex_);
    if (dynamic_cast<const NetworkError*>(&error)) serviceUnreachable_ = true;
    if (!state_) return;
    state_->retryAttempt += 1;
    state_->nextRetryAt = formatIsoTimestamp(dependencies_.clock.nowMillis() +
                                             backoffDelayMillis(state_->retryAttempt));
    state_->lastSyncError = error.what();
    try {
      storeLocked();
    } catch (const std::exception&) {
      // The failure being reported matters more; the next write carries these fields.
    }
    retry = isRetryable(error, !browserOnline_);
  }
  notify();
  if (retry) scheduleRetry();
}

void WorkspaceStore::scheduleRetry() {
  int64_t delay = 0;
  {
    std::lock_guard lock(mutex_);
    dependencies_.retryTimer.cancel();
    if (!state_ || !state_->nextRetryAt) return;
    const auto due = parseIsoTimestamp(*state_->nextRetryAt);
    delay = std::max<int64_t>(1000, due ? *due - dependencies_.clock.nowMillis() : 0);
  }
  std::weak_ptr<Lifetime> lifetime = lifetime_;
  dependencies_.retryTimer.schedule(delay, [lifetime] {
    auto alive = lifetime.lock();
    if (!alive) return;
    std::lock_guard guard(alive->mutex);
    if (alive->store) alive->store->retryNow();
  });
}

// The retry timer fired: flush when online with a school open; any failure arms it again.
void WorkspaceStore::retryNow() {
  {
    std::lock_guard lock(mutex_);
    if (!browserOnline_ || !workspace_ || structuralOnly_) return;
  }
  try {
    flushPending();
  } catch (const std::exception&) {
    scheduleRetry();
  }
}

}  // namespace vantrel
