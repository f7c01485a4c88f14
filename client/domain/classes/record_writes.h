#pragma once
// What the classes area's writers share: a record's stored data with fields written over it,
// an upsert of one record, and the open school of the workspace store.

#include <string>
#include <string_view>
#include <vector>

#include "records/read_view.h"
#include "support/json.h"
#include "sync/workspace_store.h"

namespace vantrel {

// The changes of one write and the identifier of the record it is about.
struct ClassAreaChanges {
  std::string id;
  std::vector<RecordChange> changes;
};

// Writes the field under its camelCase key and drops its snake_case spelling, which a reader
// would otherwise still find when the new value is blank.
void writeField(Json& data, std::string_view key, Json value);

// The record's data, or an empty object for no record.
Json storedDataOf(const RecordPtr& record);

RecordChange upsertRecord(std::string_view entityType, std::string_view entityId, Json data);

// The open school's identifier; UserError "Aucun établissement n’est ouvert." without one.
std::string openSchoolOf(const WorkspaceStore& store);

}  // namespace vantrel
