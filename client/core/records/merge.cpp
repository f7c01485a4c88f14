/*
 * Folds outbox entries and service answers into new outbox and record values without changing the
 * inputs. Each record function opens a RecordSet::Editor on the given set, finds and puts records
 * by entity type and id, and ends with finish(). The outbox functions copy the vector and give
 * changed slots fresh entries. mergeIntoOutbox keeps at most one unsent mutation per record, and
 * rebaseAfterAcknowledgement moves those unsent edits onto the versions the service confirmed. The
 * apply functions let a returned or pulled version win unless the stored one is strictly newer.
 */
#include "records/merge.h"

#include <algorithm>
#include <unordered_map>

#include "records/json_reading.h"

namespace vantrel {

PulledChange pulledChangeFromJson(const Json& json) {
  if (!json.is_object()) invalidRecord();
  PulledChange change;
  change.entityType = textField(json, "entityType");
  change.entityId = textField(json, "entityId");
  // A change must name both its type and its id; an absent field reads as "" and is refused the
  // same way as a blank one.
  if (change.entityType.empty() || change.entityId.empty()) invalidRecord();
  change.operation = textField(json, "operation");
  // An absent, null or empty operation reads as an upsert, so only an explicit "delete" later
  // makes a tombstone.
  if (change.operation.empty()) change.operation = "upsert";
  change.version = integerField(json, "version");
  // An absent or null version reads as 0; only negative versions are refused.
  if (change.version < 0) invalidRecord();
  auto data = json.find("data");
  // Without a data key the change carries an empty object; a present value goes through objectText
  // into the compact text the records store.
  change.data = data != json.end() ? objectText(*data) : "{}";
  change.clientUpdatedAt = textField(json, "clientUpdatedAt");
  std::string mutationId = textField(json, "mutationId");
  // An empty mutationId is kept as nullopt, the same as an absent one.
  if (!mutationId.empty()) change.mutationId = mutationId;
  return change;
}

Outbox mergeIntoOutbox(const Outbox& outbox, const std::vector<OutboxEntryPtr>& entries) {
  // Entries are folded one by one into this copy, so each entry sees the effect of the ones before
  // it in `entries`.
  Outbox merged = outbox;
  for (const auto& entry : entries) {
    // A command matches only a queued command with the same mutationId, sent or not, and replaces
    // it in its place.
    if (entry->isCommand()) {
      auto same = std::find_if(merged.begin(), merged.end(), [&](const OutboxEntryPtr& queued) {
        return queued->isCommand() && queued->mutationId == entry->mutationId;
      });
      if (same != merged.end()) {
        *same = entry;
      } else {
        merged.push_back(entry);
      }
      continue;
    }
    auto samePair = [&](const OutboxEntryPtr& queued) {
      return queued->isMutation() && queued->entityType == entry->entityType &&
             queued->entityId == entry->entityId;
    };
    // A sealed entry may already be applied by the service: it is left alone, and only the
    // record's entry that was never sent takes later edits.
    auto pending = std::find_if(merged.begin(), merged.end(), [&](const OutboxEntryPtr& queued) {
      // The first unsent mutation of the pair, so any entry of the same pair before it has been
      // sent.
      return samePair(queued) && !queued->sent;
    });
    if (pending != merged.end()) {
      // True when a sent entry of the same record sits before the pending one, so the service may
      // already know the record.
      const bool sentBefore = std::any_of(merged.begin(), pending, samePair);
      // Only a creation nobody sent may vanish: a queued upsert m1 at base 0 followed by delete m2
      // leaves an empty outbox, but with a sealed m1 ahead, a pending m2 turns into the delete
      // instead.
      if ((*pending)->isCreation() && entry->isDelete() && !sentBefore) {
        merged.erase(pending);  // the service never saw it: forget it
        continue;
      }
      // The new data takes the pending slot with its mutationId and baseVersion: upsert m1@3
      // followed by m2@4 stays m1@3 with m2's data.
      OutboxEntry replacement = *entry;
      replacement.mutationId = (*pending)->mutationId;
      replacement.baseVersion = (*pending)->baseVersion;
      replacement.sent = false;
      *pending = makeEntry(std::move(replacement));
      continue;
    }
    // With no pending entry for the record, the entry is appended unless its mutationId is already
    // queued, so replaying an entry does not add it twice.
    const bool queued = std::any_of(merged.begin(), merged.end(), [&](const OutboxEntryPtr& other) {
      return other->mutationId == entry->mutationId;
    });
    if (!queued) merged.push_back(entry);
  }
  return merged;
}

Outbox rebaseAfterAcknowledgement(const Outbox& outbox,
                                  const std::vector<AcknowledgedVersion>& acknowledged) {
  // Groups the acknowledgements by id; the string views point into `acknowledged`, which outlives
  // the map during this call.
  std::unordered_map<std::string_view, std::vector<const AcknowledgedVersion*>> byId;
  for (const auto& item : acknowledged) byId[item.entityId].push_back(&item);
  Outbox rebased = outbox;
  // With nothing acknowledged, the copy is returned as it is.
  if (byId.empty()) return rebased;
  for (auto& entry : rebased) {
    // Commands and sent entries keep their base; only unsent mutations are rebased.
    if (!entry->isMutation() || entry->sent) continue;
    auto found = byId.find(entry->entityId);
    if (found == byId.end()) continue;
    for (const AcknowledgedVersion* item : found->second) {
      // Grouping is by id only, so the type is checked here; an equal version needs no new entry.
      if (item->entityType != entry->entityType || item->version == entry->baseVersion) continue;
      OutboxEntry copy = *entry;
      copy.baseVersion = item->version;
      // The slot gets a new entry instead of an edit through the pointer, keeping the input outbox
      // as it was; with several matching acknowledgements the base ends at the last one's version.
      entry = makeEntry(std::move(copy));
    }
  }
  return rebased;
}

namespace {

void overlayMutationsInto(const std::string& schoolId, RecordSet::Editor& editor,
                          const std::vector<OutboxEntryPtr>& entries) {
  for (const auto& entry : entries) {
    if (!entry->isMutation()) continue;
    const RecordPtr existing = editor.find(entry->entityType, entry->entityId);
    RecordFields record;
    record.schoolId = schoolId;
    record.entityType = entry->entityType;
    record.entityId = entry->entityId;
    // A stored non-zero version is kept; otherwise the entry's base is used, so a new record
    // created at base 0 shows version 0.
    record.version =
        existing && existing->version() != 0 ? existing->version() : entry->baseVersion;
    if (entry->isDelete()) {
      // A delete keeps the stored data and only sets deletedAt, giving a tombstone; with no stored
      // record the entry's own data is used.
      record.data = existing ? std::string(existing->data()) : objectText(entry->data);
      record.deletedAt = entry->clientUpdatedAt;
    } else {
      record.data = objectText(entry->data);
    }
    record.lastMutationId = entry->mutationId;
    record.clientUpdatedAt = entry->clientUpdatedAt;
    editor.put(record);
  }
}

}  // namespace

RecordSet overlayMutations(const std::string& schoolId, const RecordSet& records,
                           const std::vector<OutboxEntryPtr>& entries) {
  RecordSet::Editor editor(records);
  overlayMutationsInto(schoolId, editor, entries);
  return editor.finish();
}

RecordSet applyPendingOperations(const std::string& schoolId, const RecordSet& records,
                                 const std::vector<OutboxEntryPtr>& entries) {
  RecordSet::Editor editor(records);
  overlayMutationsInto(schoolId, editor, entries);
  for (const auto& entry : entries) {
    // A command without an optimistic record adds nothing to the view.
    if (!entry->isCommand() || !entry->optimisticRecord) continue;
    // This loop runs after every mutation is overlaid, so a command's optimistic record wins over
    // a mutation of the same pair.
    RecordFields record = entry->optimisticRecord->fields();
    const RecordPtr existing = editor.find(record.entityType, record.entityId);
    record.schoolId = schoolId;
    record.version =
        existing && existing->version() != 0 ? existing->version() : entry->baseVersion;
    record.lastMutationId = entry->mutationId;
    record.clientUpdatedAt = entry->clientUpdatedAt;
    editor.put(record);
  }
  return editor.finish();
}

RecordSet applyAcknowledgedRecords(const std::string& schoolId, const RecordSet& records,
                                   const std::vector<RecordFields>& returned) {
  RecordSet::Editor editor(records);
  for (const auto& item : returned) {
    const RecordPtr existing = editor.find(item.entityType, item.entityId);
    // Only a strictly newer local version is kept; an equal one is replaced by the returned
    // record.
    if (existing && existing->version() > item.version) continue;
    RecordFields record = item;
    // Whatever school the returned record names is replaced by the open one.
    record.schoolId = schoolId;
    editor.put(record);
  }
  return editor.finish();
}

RecordSet applyPulledChanges(const std::string& schoolId, const RecordSet& records,
                             const std::vector<PulledChange>& changes) {
  RecordSet::Editor editor(records);
  for (const auto& change : changes) {
    const RecordPtr existing = editor.find(change.entityType, change.entityId);
    // Equal versions are applied, so a pulled change at the stored version replaces it.
    if (existing && existing->version() > change.version) continue;  // an older change
    RecordFields record;
    record.schoolId = schoolId;
    record.entityType = change.entityType;
    record.entityId = change.entityId;
    record.version = change.version;
    record.data = change.data;
    record.clientUpdatedAt = change.clientUpdatedAt;
    // A delete keeps the change's data and uses its time as deletedAt; an upsert sets no
    // deletedAt.
    if (change.operation == "delete") record.deletedAt = change.clientUpdatedAt;
    record.lastMutationId = change.mutationId;
    editor.put(record);
  }
  return editor.finish();
}

RecordSet dropRejectedCreations(const RecordSet& records,
                                const std::vector<OutboxEntryPtr>& sentBatch,
                                const std::unordered_set<std::string>& rejectedMutationIds) {
  RecordSet::Editor editor(records);
  for (const auto& entry : sentBatch) {
    // Only rejected entries at base 0 created a record; rejected edits of known records leave the
    // set alone.
    if (entry->baseVersion != 0 || !rejectedMutationIds.count(entry->mutationId)) continue;
    if (entry->isCommand()) {
      // A command's created record is its optimistic one, removed under that record's own type and
      // id.
      if (entry->optimisticRecord) {
        editor.remove(entry->optimisticRecord->entityType(), entry->optimisticRecord->entityId());
      }
    } else if (!entry->isDelete()) {
      editor.remove(entry->entityType, entry->entityId);
    }
  }
  return editor.finish();
}

}  // namespace vantrel
