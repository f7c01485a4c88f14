#pragma once
// Writes a school's records inside a push's transaction. Each write stores the record at its
// next version and appends the change to the school's log at the next cursor, so a record and
// its change always commit together.

#include <cstdint>
#include <optional>
#include <string>

#include "auth/tokens.h"
#include "storage/sql.h"
#include "support/json.h"

namespace vantrel::service {

// A record as stored now: its version and data text, and the whole record as JSON (for
// conflict answers and command handlers).
struct StoredRecord {
  int64_t version = 0;
  std::string dataText;
  Json json;
  bool deleted() const { return !json["deletedAt"].is_null(); }
};

class ChangeLogWriter {
 public:
  // Starts from the school's last cursor; the caller holds the write transaction.
  ChangeLogWriter(SqlConnection& sql, std::string schoolId, const AccessClaims& author);

  std::optional<StoredRecord> current(const std::string& type, const std::string& id);

  // Stores an upsert (data) or a delete (the stored data kept, `deletedAt` set) at the
  // current version + 1 and logs it. Returns the record as stored.
  Json upsert(const std::string& type, const std::string& id, const std::string& dataText,
              const std::string& mutationId, const std::string& updatedAt);
  Json remove(const std::string& type, const std::string& id, const std::string& mutationId,
              const std::string& updatedAt);

  // Stores the change at `version` (the caller has checked it against the stored one). A
  // post's PIN hash is kept apart (storage/post_pins.h), never in the stored data.
  Json write(const std::string& type, const std::string& id, const std::string& kind,
             const std::string& dataText, const std::string& mutationId,
             const std::string& updatedAt, int64_t version);

  int64_t cursor() const { return cursor_; }
  // Writes a command made and then undid (rolled back to a savepoint) leave no trace.
  void rewindTo(int64_t cursor) { cursor_ = cursor; }
  // Records the last cursor on the school; call once before committing.
  void finish();

 private:
  // Keeps the schools table's name, city and country in step with the school's own record.
  void followSchoolRecord(const std::string& dataText);
  SqlConnection& sql_;
  std::string schoolId_;
  const AccessClaims& author_;
  int64_t cursor_ = 0;
};

}  // namespace vantrel::service
