#pragma once
// The records table as the service's operations read it.

#include <string>
#include <string_view>
#include <vector>

#include "records/record.h"
#include "storage/sql.h"

namespace vantrel::service {

// The columns recordFieldsOf() reads, in its order; append the WHERE clause.
inline constexpr const char* kRecordColumns =
    "SELECT school_id, entity_type, entity_id, version, data, deleted_at, last_mutation_id, "
    "client_updated_at FROM records ";

RecordFields recordFieldsOf(const SqlRow& row);

// The records of a school, tombstones included; only those of `entityType` when given.
std::vector<RecordPtr> storedRecords(SqlConnection& sql, const std::string& schoolId,
                                     std::string_view entityType = {});

}  // namespace vantrel::service
