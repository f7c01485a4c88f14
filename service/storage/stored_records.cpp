/*
 * Builds records from rows of the records table selected with kRecordColumns. recordFieldsOf reads
 * columns by position, so its indexes must follow that select list.
 */
#include "storage/stored_records.h"

namespace vantrel::service {

RecordFields recordFieldsOf(const SqlRow& row) {
  RecordFields fields;
  fields.schoolId = row.text(0);
  fields.entityType = row.text(1);
  fields.entityId = row.text(2);
  fields.version = row.integer(3);
  fields.data = row.text(4);
  fields.deletedAt = row.optionalText(5);
  fields.lastMutationId = row.optionalText(6);
  fields.clientUpdatedAt = row.text(7);
  return fields;
}

std::vector<RecordPtr> storedRecords(SqlConnection& sql, const std::string& schoolId,
                                     std::string_view entityType) {
  std::vector<RecordPtr> records;
  auto collect = [&](const SqlRow& row) { records.push_back(makeRecord(recordFieldsOf(row))); };
  // An empty entityType means every type, which uses a separate statement text from the filtered
  // one.
  if (entityType.empty()) {
    sql.run(std::string(kRecordColumns) + "WHERE school_id = $1", {schoolId}, collect);
  } else {
    sql.run(std::string(kRecordColumns) + "WHERE school_id = $1 AND entity_type = $2",
            {schoolId, std::string(entityType)}, collect);
  }
  return records;
}

}  // namespace vantrel::service
