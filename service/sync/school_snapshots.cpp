#include "sync/school_snapshots.h"

#include "storage/stored_records.h"

namespace vantrel::service {
namespace {

// Replays the changes after `snapshot.cursor` onto its records.
void catchUp(SqlConnection& sql, const std::string& schoolId, SchoolSnapshots::Snapshot& snapshot,
             int64_t lastCursor) {
  RecordSet::Editor editor(snapshot.records);
  sql.run(
      "SELECT cursor, entity_type, entity_id, operation, version, data, client_updated_at, "
      "mutation_id FROM changes WHERE school_id = $1 AND cursor > $2 AND cursor <= $3 "
      "ORDER BY cursor",
      {schoolId, snapshot.cursor, lastCursor}, [&](const SqlRow& row) {
        RecordFields fields;
        fields.schoolId = schoolId;
        fields.entityType = row.text(1);
        fields.entityId = row.text(2);
        fields.version = row.integer(4);
        fields.data = row.text(5);
        fields.clientUpdatedAt = row.text(6);
        // A delete stores its time as the tombstone's, as the records table does.
        if (row.text(3) == "delete") fields.deletedAt = fields.clientUpdatedAt;
        fields.lastMutationId = row.optionalText(7);
        editor.put(fields);
      });
  snapshot.records = editor.finish();
  snapshot.cursor = lastCursor;
}

}  // namespace

SchoolSnapshots::Snapshot SchoolSnapshots::current(SqlConnection& sql,
                                                   const std::string& schoolId) {
  const int64_t lastCursor =
      sql.integerOf("SELECT last_cursor FROM schools WHERE school_id = $1", {schoolId}).value_or(0);
  std::lock_guard lock(mutex_);
  auto it = entries_.begin();
  while (it != entries_.end() && it->schoolId != schoolId) ++it;
  if (it == entries_.end()) {
    Snapshot snapshot{RecordSet::from(storedRecords(sql, schoolId)), lastCursor};
    entries_.push_front(Entry{schoolId, std::move(snapshot)});
    if (entries_.size() > capacity_) entries_.pop_back();
    return entries_.front().snapshot;
  }
  entries_.splice(entries_.begin(), entries_, it);
  Snapshot& snapshot = entries_.front().snapshot;
  if (snapshot.cursor < lastCursor) catchUp(sql, schoolId, snapshot, lastCursor);
  return snapshot;
}

}  // namespace vantrel::service
