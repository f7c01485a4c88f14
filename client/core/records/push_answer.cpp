/*
 * Decodes the service's answer to one pushed batch and folds it into a copy of the offline state.
 * pushAnswerFromJson reads the three lists leniently, but raises on a malformed record.
 * applyPushAnswer matches each answered mutationId against the batch, not the current outbox,
 * because the outbox may already hold later edits. It then rebases and removes acknowledged
 * entries, turns rejected batch entries into unsealed failures and records or replaces conflicts.
 * Finally it rebuilds the records from those returned, lays still-pending edits back over them and
 * moves the cursor. `before` itself is never modified.
 */
#include "records/push_answer.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "records/answer_reading.h"
#include "records/merge.h"

namespace vantrel {
namespace {

std::optional<int64_t> integerOf(const Json& item, const char* field) {
  auto it = item.find(field);
  // A missing or non-integer value, such as "4" or 4.5, gives nullopt instead of raising.
  if (it == item.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<int64_t>();
}

}  // namespace

PushAnswer pushAnswerFromJson(const Json& json) {
  PushAnswer answer;
  // An answer that is not an object, such as an array or null, reads as an empty answer.
  if (!json.is_object()) return answer;
  for (const auto& item : answerList(json, "acknowledged")) {
    PushAnswer::Acknowledged acknowledged;
    acknowledged.mutationId = answerText(item, "mutationId");
    acknowledged.version = integerOf(item, "version");
    acknowledged.cursor = integerOf(item, "cursor");
    // recordFromJson raises on a malformed record, so one bad record fails the whole answer.
    for (const auto& record : answerList(item, "records")) {
      acknowledged.records.push_back(recordFromJson(record));
    }
    answer.acknowledged.push_back(std::move(acknowledged));
  }
  for (const auto& item : answerList(json, "rejected")) {
    answer.rejected.push_back({answerText(item, "mutationId"), answerText(item, "code")});
  }
  for (const auto& item : answerList(json, "conflicts")) {
    PushAnswer::Conflicted conflict;
    conflict.mutationId = answerText(item, "mutationId");
    conflict.entityType = answerText(item, "entityType");
    conflict.entityId = answerText(item, "entityId");
    auto server = item.find("server");
    // The server record is kept only when it is an object; anything else leaves it empty.
    if (server != item.end() && server->is_object()) conflict.server = recordFromJson(*server);
    answer.conflicts.push_back(std::move(conflict));
  }
  return answer;
}

OfflineState applyPushAnswer(const OfflineState& before, const std::vector<OutboxEntryPtr>& batch,
                             const PushAnswer& answer, const PushContext& context) {
  OfflineState state = before;
  // Keys are views into the mutationId strings of the batch entries, which outlive this call's
  // maps. When two entries share an id, emplace keeps the first.
  std::unordered_map<std::string_view, const OutboxEntry*> sent;
  for (const auto& entry : batch) sent.emplace(entry->mutationId, entry.get());
  auto sentEntry = [&](const std::string& mutationId) -> const OutboxEntry* {
    auto found = sent.find(mutationId);
    return found != sent.end() ? found->second : nullptr;
  };

  std::unordered_set<std::string> done;
  std::vector<RecordFields> returned;
  std::vector<AcknowledgedVersion> versions;
  // Every acknowledged id counts as done, even one outside the batch. Only a batch mutation with a
  // returned version yields a rebase, because commands carry no entity version.
  for (const auto& item : answer.acknowledged) {
    done.insert(item.mutationId);
    returned.insert(returned.end(), item.records.begin(), item.records.end());
    const OutboxEntry* entry = sentEntry(item.mutationId);
    if (entry && entry->isMutation() && item.version) {
      versions.push_back({entry->entityType, entry->entityId, *item.version});
    }
  }
  // Rebasing happens before the acknowledged entries are erased. In the tests, m2, queued on base
  // 3 behind the acknowledged m1 (version 4), ends up based on 4.
  state.outbox = rebaseAfterAcknowledgement(state.outbox, versions);

  std::unordered_set<std::string> rejected;
  for (const auto& item : answer.rejected) {
    const OutboxEntry* entry = sentEntry(item.mutationId);
    // A rejection of an id outside the batch changes nothing; the tests' unsent "m2" and unknown
    // "m9" stay as they were.
    if (!entry) continue;
    rejected.insert(item.mutationId);
    Failure failure;
    failure.mutationId = item.mutationId;
    failure.code = item.code;
    failure.detectedAt = context.now;
    failure.operation = *entry;
    // The failure keeps an unsealed copy of the entry as it was sent.
    failure.operation.sent = false;
    state.failures.push_back(std::move(failure));
  }
  // Matching is by mutationId over the whole outbox, not only the batch.
  std::erase_if(state.outbox, [&](const OutboxEntryPtr& entry) {
    return done.count(entry->mutationId) || rejected.count(entry->mutationId);
  });
  // Only acknowledgement clears an earlier conflict or failure; a rejection keeps the older ones.
  std::erase_if(state.conflicts,
                [&](const Conflict& conflict) { return done.count(conflict.mutationId); });
  std::erase_if(state.failures,
                [&](const Failure& failure) { return done.count(failure.mutationId); });

  // A conflict for a mutation outside the batch is still recorded, with hasLocalMutation false and
  // `localPayload` left {}.
  for (const auto& item : answer.conflicts) {
    const OutboxEntry* entry = sentEntry(item.mutationId);
    Conflict conflict;
    conflict.mutationId = item.mutationId;
    conflict.entityType = item.entityType;
    conflict.entityId = item.entityId;
    conflict.detectedAt = context.now;
    conflict.hasLocalMutation = entry != nullptr;
    if (entry) conflict.localPayload = entry->isCommand() ? entry->payload : entry->data;
    if (item.server) {
      conflict.server = Record(*item.server);
      // The payload is parsed from the record's data text. serverVersion stays 0 when the service
      // sent no record.
      conflict.serverPayload = Json::parse(conflict.server->data());
      conflict.serverVersion = conflict.server->version();
    }
    auto existing =
        std::find_if(state.conflicts.begin(), state.conflicts.end(),
                     [&](const Conflict& other) { return other.mutationId == item.mutationId; });
    // A recurring mutation keeps its earlier conflict's id. Only a first-seen one calls
    // newConflictId, once each.
    if (existing != state.conflicts.end()) {
      conflict.id = existing->id;
      *existing = std::move(conflict);
    } else {
      conflict.id = context.newConflictId();
      state.conflicts.push_back(std::move(conflict));
    }
  }

  RecordSet records = applyAcknowledgedRecords(context.schoolId, state.records, returned);
  // Returned records replace the optimistic ones first. Creations rejected from this batch are
  // then dropped.
  records = dropRejectedCreations(records, batch, rejected);
  // Edits still waiting for a record the service just returned stay visible over it.
  std::unordered_map<std::string_view, std::vector<std::string_view>> touched;  // id → types
  // Indexes returned records as entityId → entity types, so each outbox entry is checked without
  // rescanning `returned`.
  for (const auto& record : returned) touched[record.entityId].push_back(record.entityType);
  auto wasReturned = [&](std::string_view type, std::string_view id) {
    auto found = touched.find(id);
    return found != touched.end() &&
           std::find(found->second.begin(), found->second.end(), type) != found->second.end();
  };
  std::vector<OutboxEntryPtr> stillPending;
  for (const auto& entry : state.outbox) {
    // A mutation overlays its own record. A command overlays only through its optimisticRecord.
    const bool overlays =
        entry->isMutation()
            ? wasReturned(entry->entityType, entry->entityId)
            : entry->optimisticRecord && wasReturned(entry->optimisticRecord->entityType(),
                                                     entry->optimisticRecord->entityId());
    if (overlays) stillPending.push_back(entry);
  }
  // applyPendingOperations runs only when something must be laid back over the returned records.
  state.records = stillPending.empty()
                      ? std::move(records)
                      : applyPendingOperations(context.schoolId, records, stillPending);

  if (context.followCursor) {
    std::vector<int64_t> cursors;
    for (const auto& item : answer.acknowledged) {
      if (item.cursor) cursors.push_back(*item.cursor);
    }
    // Sorting lets the cursor chain forward. From 5 with positions 7, 6, 9: 6 is taken, then 7; 9
    // is skipped because 8 is missing, so the cursor ends at 7.
    std::sort(cursors.begin(), cursors.end());
    for (int64_t cursor : cursors) {
      if (cursor == state.cursor + 1) state.cursor = cursor;
    }
  }
  return state;
}

}  // namespace vantrel
