/*
 * Stores a school's records and appends each change to its log under a cursor held in memory. The
 * constructor reads the school's last cursor. upsert and remove look up the stored record through
 * current and call write at its version plus one. write upserts the records row, mirrors the
 * school's own record into the schools table, advances the cursor and inserts the change row. The
 * cursor is saved only by finish, so finish must run before the transaction commits.
 */
#include "sync/change_log_writer.h"

#include "records/record.h"
#include "storage/post_pins.h"
#include "storage/stored_records.h"

namespace vantrel::service {

ChangeLogWriter::ChangeLogWriter(SqlConnection& sql, std::string schoolId,
                                 const AccessClaims& author)
    : sql_(sql), schoolId_(std::move(schoolId)), author_(author) {
  // When no cursor is found, counting starts at 0, so the school's first logged change gets cursor
  // 1.
  cursor_ = sql_.integerOf("SELECT last_cursor FROM schools WHERE school_id = $1", {schoolId_})
                .value_or(0);
}

std::optional<StoredRecord> ChangeLogWriter::current(const std::string& type,
                                                     const std::string& id) {
  std::optional<StoredRecord> found;
  // The key matched here is the records table's conflict key, so at most one row is expected;
  // tombstones are returned as well.
  sql_.run(
      std::string(kRecordColumns) + "WHERE school_id = $1 AND entity_type = $2 AND entity_id = $3",
      {schoolId_, type, id}, [&](const SqlRow& row) {
        RecordFields fields = recordFieldsOf(row);
        Json json = toJson(Record(fields));
        // The raw data text is kept beside the JSON form so that a delete can store it unchanged
        // under its tombstone.
        found = StoredRecord{fields.version, std::move(fields.data), std::move(json)};
      });
  return found;
}

Json ChangeLogWriter::upsert(const std::string& type, const std::string& id,
                             const std::string& dataText, const std::string& mutationId,
                             const std::string& updatedAt) {
  const auto stored = current(type, id);
  // A record never stored counts as version 0 and is written at version 1; an upsert over a
  // tombstone continues from the tombstone's version.
  return write(type, id, "upsert", dataText, mutationId, updatedAt,
               (stored ? stored->version : 0) + 1);
}

Json ChangeLogWriter::remove(const std::string& type, const std::string& id,
                             const std::string& mutationId, const std::string& updatedAt) {
  const auto stored = current(type, id);
  // Deleting an unknown record still writes a tombstone, with an empty object as its data, at
  // version 1.
  return write(type, id, "delete", stored ? stored->dataText : "{}", mutationId, updatedAt,
               (stored ? stored->version : 0) + 1);
}

Json ChangeLogWriter::write(const std::string& type, const std::string& id, const std::string& kind,
                            const std::string& sentDataText, const std::string& mutationId,
                            const std::string& updatedAt, int64_t version) {
  const bool deleted = kind == "delete";
  // For posts, the data is parsed without throwing and the JSON that separatePostPin returns is
  // what gets stored and logged.
  const std::string dataText =
      type == kPostRecordType
          ? separatePostPin(sql_, schoolId_, id, Json::parse(sentDataText, nullptr, false), deleted)
                .dump()
          : sentDataText;
  // Only deletes set deleted_at; an upsert writes NULL, so upserting over a tombstone brings the
  // record back.
  const SqlValue deletedAt = deleted ? SqlValue(updatedAt) : SqlValue();
  // Records imported rather than pushed have no mutation and no author.
  auto orNull = [](const std::string& text) { return text.empty() ? SqlValue() : SqlValue(text); };
  // The same version and data go into the records row and into the change row, so the log shows
  // exactly the stored state.
  sql_.run(
      "INSERT INTO records (school_id, entity_type, entity_id, version, data, deleted_at, "
      "last_mutation_id, client_updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8) "
      "ON CONFLICT (school_id, entity_type, entity_id) DO UPDATE SET version = $4, data = $5, "
      "deleted_at = $6, last_mutation_id = $7, client_updated_at = $8",
      {schoolId_, type, id, version, dataText, deletedAt, orNull(mutationId), updatedAt});
  if (type == "school" && id == schoolId_ && !deleted) followSchoolRecord(dataText);
  // The cursor advances once per write: starting from 41, three writes log cursors 42, 43 and 44,
  // and finish stores 44.
  ++cursor_;
  sql_.run(
      "INSERT INTO changes (school_id, cursor, entity_type, entity_id, operation, version, data, "
      "client_updated_at, mutation_id, account_id, device_id) "
      "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)",
      {schoolId_, cursor_, type, id, kind, version, dataText, updatedAt, orNull(mutationId),
       orNull(author_.accountId), orNull(author_.deviceId)});
  // The result has the same shape as StoredRecord::json, with deletedAt set only for deletes and
  // an empty mutation id given as null.
  return Json{{"schoolId", schoolId_},
              {"entityType", type},
              {"entityId", id},
              {"version", version},
              {"data", Json::parse(dataText)},
              {"deletedAt", deleted ? Json(updatedAt) : Json(nullptr)},
              {"lastMutationId", mutationId.empty() ? Json(nullptr) : Json(mutationId)},
              {"clientUpdatedAt", updatedAt}};
}

// The account's school list reads the schools table: a school renamed (or moved) in its
// settings is listed under its new name and place on every device, not only on those that
// keep its records. A blank field leaves the listed one as it is.
void ChangeLogWriter::followSchoolRecord(const std::string& dataText) {
  // The parse does not throw, so data that is not an object leaves the schools table unchanged.
  const Json data = Json::parse(dataText, nullptr, false);
  if (!data.is_object()) return;
  for (const char* field : {"name", "city", "country"}) {
    const auto value = data.find(field);
    if (value == data.end() || !value->is_string()) continue;
    const std::string text = value->get<std::string>();
    // Text made only of spaces and tabs counts as blank, so "  " keeps the listed value; the
    // column name comes only from the fixed list of three.
    if (text.find_first_not_of(" \t") == std::string::npos) continue;
    sql_.run(std::string("UPDATE schools SET ") + field + " = $1 WHERE school_id = $2",
             {text, schoolId_});
  }
}

void ChangeLogWriter::finish() {
  // Stores the cursor as it stands, so cursors rewound after undone commands are taken again by
  // later writes.
  sql_.run("UPDATE schools SET last_cursor = $1 WHERE school_id = $2", {cursor_, schoolId_});
}

}  // namespace vantrel::service
