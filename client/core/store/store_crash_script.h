#pragma once
// The stream of changes the durability test writes and replays: step `i` turns the state
// after i-1 steps into the state after i steps, touching records, the outbox, conflicts and
// the cursor the way sync does. Shared by the writer process and the test.

#include <string>

#include "records/merge.h"
#include "records/offline_state.h"

namespace vantrel::crash_script {

inline void applyStep(OfflineState& state, int64_t i) {
  const std::string stamp = "2026-03-01T08:00:00.000Z";
  RecordSet::Editor records(state.records);
  RecordFields item;
  item.schoolId = state.schoolId;
  item.entityType = i % 2 ? "student" : "payment";
  item.entityId = "id-" + std::to_string(i);
  item.version = i;
  item.data = objectText(Json{{"n", i}, {"fullName", "Élève n° " + std::to_string(i)}});
  item.clientUpdatedAt = stamp;
  records.put(item);
  RecordFields counter = item;
  counter.entityType = "school";
  counter.entityId = "counter";
  records.put(counter);
  if (i % 3 == 0) records.remove(i % 2 ? "payment" : "student", "id-" + std::to_string(i - 1));
  state.records = records.finish();

  OutboxEntry entry;
  entry.mutationId = "m-" + std::to_string(i);
  entry.entityType = "student";
  entry.entityId = "id-" + std::to_string(i % 7);
  entry.data = Json{{"n", i}};
  entry.clientUpdatedAt = stamp;
  state.outbox = mergeIntoOutbox(state.outbox, {makeEntry(entry)});
  if (i % 5 == 0 && !state.outbox.empty()) state.outbox.erase(state.outbox.begin());
  if (i % 11 == 0) {
    Conflict conflict;
    conflict.id = "c-" + std::to_string(i);
    conflict.mutationId = entry.mutationId;
    conflict.entityType = entry.entityType;
    conflict.entityId = entry.entityId;
    conflict.detectedAt = stamp;
    state.conflicts.push_back(conflict);
  }
  state.cursor = i;
}

}  // namespace vantrel::crash_script
