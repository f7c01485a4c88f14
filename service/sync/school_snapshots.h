#pragma once
// The records of the schools whose section-limited posts are syncing, kept in memory between
// requests. Judging what such a post sees needs the whole school (which classes, enrollments,
// students… its sections reach); reading 300 000 rows again for every pull would cost seconds,
// so a snapshot is brought forward from the change log instead, which costs what changed.
// Several services on one database stay right: each catches up from the shared log.

#include <cstdint>
#include <list>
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

 private:
  struct Entry {
    std::string schoolId;
    Snapshot snapshot;
  };

  size_t capacity_;
  std::mutex mutex_;
  std::list<Entry> entries_;  // most recently used first
};

}  // namespace vantrel::service
