/*
 * Caches whole-school record sets in a most-recently-used list and brings each one forward from
 * the changes table instead of rereading the records table. current reads the school's last cursor
 * outside the mutex. Under the mutex it then finds or loads the entry and replays the changes past
 * the entry's cursor. at serves an earlier cursor from the entry's snapshot or its past map;
 * otherwise it replays the log from the beginning and keeps the result through remember.
 */
#include "sync/school_snapshots.h"

#include "storage/stored_records.h"

namespace vantrel::service {
namespace {

// remember erases the lowest cursor once a 33rd state is stored.
constexpr size_t kPastStatesPerSchool = 32;

}  // namespace

SchoolSnapshots::Snapshot SchoolSnapshots::replay(SqlConnection& sql, const std::string& schoolId,
                                                  Snapshot base, int64_t last) {
  // Edits build on base.records; an empty base at cursor 0 applies every change up to last.
  RecordSet::Editor editor(base.records);
  sql.run(
      "SELECT cursor, entity_type, entity_id, operation, version, data, client_updated_at, "
      "mutation_id FROM changes WHERE school_id = $1 AND cursor > $2 AND cursor <= $3 "
      "ORDER BY cursor",
      {schoolId, base.cursor, last}, [&](const SqlRow& row) {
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
  return Snapshot{editor.finish(), last};
}

SchoolSnapshots::Entry& SchoolSnapshots::entryOf(SqlConnection& sql, const std::string& schoolId,
                                                 int64_t lastCursor) {
  auto it = entries_.begin();
  while (it != entries_.end() && it->schoolId != schoolId) ++it;
  if (it == entries_.end()) {
    Snapshot snapshot{RecordSet::from(storedRecords(sql, schoolId)), lastCursor};
    entries_.push_front(Entry{schoolId, std::move(snapshot), {}});
    // With the default capacity 4, loading a fifth school drops the entry at the back, the least
    // recently used.
    if (entries_.size() > capacity_) entries_.pop_back();
    return entries_.front();
  }
  // splice moves the node to the front without copying its records.
  entries_.splice(entries_.begin(), entries_, it);
  Entry& entry = entries_.front();
  if (entry.snapshot.cursor < lastCursor) {
    entry.snapshot = replay(sql, schoolId, std::move(entry.snapshot), lastCursor);
  }
  return entry;
}

SchoolSnapshots::Snapshot SchoolSnapshots::current(SqlConnection& sql,
                                                   const std::string& schoolId) {
  const int64_t lastCursor =
      sql.integerOf("SELECT last_cursor FROM schools WHERE school_id = $1", {schoolId}).value_or(0);
  std::lock_guard lock(mutex_);
  return entryOf(sql, schoolId, lastCursor).snapshot;
}

RecordSet SchoolSnapshots::at(SqlConnection& sql, const std::string& schoolId, int64_t cursor) {
  // A cursor of zero or less yields an empty set without any query.
  if (cursor <= 0) return RecordSet();
  {
    std::lock_guard lock(mutex_);
    for (const Entry& entry : entries_) {
      if (entry.schoolId != schoolId) continue;
      if (entry.snapshot.cursor == cursor) return entry.snapshot.records;
      if (auto past = entry.past.find(cursor); past != entry.past.end()) return past->second;
    }
  }
  // Runs without the lock: replay is static and touches no member, and remember takes the lock
  // again; if the school is no longer cached, nothing is kept.
  RecordSet records = replay(sql, schoolId, Snapshot{}, cursor).records;
  remember(schoolId, cursor, records);
  return records;
}

void SchoolSnapshots::remember(const std::string& schoolId, int64_t cursor, RecordSet records) {
  std::lock_guard lock(mutex_);
  for (Entry& entry : entries_) {
    if (entry.schoolId != schoolId) continue;
    entry.past.insert_or_assign(cursor, std::move(records));
    if (entry.past.size() > kPastStatesPerSchool) entry.past.erase(entry.past.begin());
    return;
  }
}

}  // namespace vantrel::service
