#pragma once
// The records of the schools whose section-limited posts are syncing, kept in memory between
// requests. Judging what such a post sees needs the whole school (which classes, enrollments,
// students… its sections reach); reading 300 000 rows again for every pull would cost seconds,
// so a snapshot is brought forward from the change log instead, which costs what changed.
// Several services on one database stay right: each catches up from the shared log.

#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>

#include "records/record_set.h"
#include "storage/sql.h"

namespace vantrel::service {

class SchoolSnapshots {
 public:
  // At most `capacity` schools are kept; the least recently used one is dropped first.
  explicit SchoolSnapshots(size_t capacity = 4) : capacity_(capacity) {}

  struct Snapshot {
    RecordSet records;   // tombstones included
    int64_t cursor = 0;  // the change-log position the records stand at
  };

  // The school's records as of its last cursor. Call with the connection held.
  Snapshot current(SqlConnection& sql, const std::string& schoolId);

  // The school's records as they stood at `cursor` (≤ its last cursor), which is what a
  // post that has synchronised up to `cursor` may hold. The states at the cursors handed to
  // posts are kept (`remember`), so a post's next pull finds its own; any other is rebuilt
  // from the change log, which reads the school's history once.
  RecordSet at(SqlConnection& sql, const std::string& schoolId, int64_t cursor);
  // Keeps the state at `cursor` for `at`; a few dozen per school, the oldest dropped first.
  // The states share what did not change between them.
  void remember(const std::string& schoolId, int64_t cursor, RecordSet records);

 private:
  // `base` at its cursor, brought forward by the changes after it up to `last`.
  static Snapshot replay(SqlConnection& sql, const std::string& schoolId, Snapshot base,
                         int64_t last);

  struct Entry {
    std::string schoolId;
    Snapshot snapshot;
    std::map<int64_t, RecordSet> past;  // by cursor
  };
  Entry& entryOf(SqlConnection& sql, const std::string& schoolId, int64_t lastCursor);

  size_t capacity_;
  std::mutex mutex_;
  std::list<Entry> entries_;  // most recently used first
};

}  // namespace vantrel::service
