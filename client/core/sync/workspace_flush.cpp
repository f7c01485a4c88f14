// Sending the outbox and pulling the service's changes, and the automatic retry.

#include <algorithm>
#include <set>
#include <unordered_set>

#include "api/api_error.h"
#include "records/answer_reading.h"
#include "records/merge.h"
#include "records/push_answer.h"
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

      const PushAnswer answer = pushAnswerFromJson(client.push(schoolId, operations));
      {
        std::lock_guard lock(mutex_);
        if (!state_ || state_->schoolId != schoolId) return workspace_;
        *state_ =
            applyPushAnswer(*state_, batch, answer,
                            {schoolId, now(), !limitedToSections, [this] { return newId(); }});
        state_->lastSyncError.reset();
        serviceUnreachable_ = false;
        // The next batch is sealed in this same write, which spares it a durable write of
        // its own before it leaves.
        if (!answer.empty()) sealBatch(*state_, nextBatch(*state_));
        rebuildWorkspaceLocked(false);
        storeLocked();
      }
      notify();
      if (answer.empty()) {
        throw UserError("La synchronisation n’a acquitté aucune modification.", "sync_empty");
      }
      conflictSeen = conflictSeen || !answer.conflicts.empty();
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
    for (const auto& item : answerList(page, "changes")) {
      if (answerText(item, "schoolId") != schoolId) {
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
      for (const auto& revoked : answerList(page, "revocations")) {
        editor.remove(answerText(revoked, "entityType"), answerText(revoked, "entityId"));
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
