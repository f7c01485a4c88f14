/*
 * Shared helpers for the classes writers: writeField sets a camelCase key and erases its
 * snake_case twin, storedDataOf starts a write from a record's parsed data or an empty object,
 * upsertRecord wraps data as an "upsert" change, and openSchoolOf returns the workspace's school.
 */
#include "classes/record_writes.h"

#include "records/accessors.h"
#include "support/user_error.h"

namespace vantrel {

void writeField(Json& data, std::string_view key, Json value) {
  const std::string snake = snakeCase(key);
  if (snake != key) data.erase(snake);
  data[std::string(key)] = std::move(value);
}

Json storedDataOf(const RecordPtr& record) {
  return record ? record->parsedData() : Json::object();
}

RecordChange upsertRecord(std::string_view entityType, std::string_view entityId, Json data) {
  return RecordChange{std::string(entityType), std::string(entityId), "upsert", std::move(data)};
}

std::string openSchoolOf(const WorkspaceStore& store) {
  const WorkspacePtr workspace = store.workspace();
  if (!workspace) throw UserError("Aucun établissement n’est ouvert.", "no_school");
  return workspace->schoolId;
}

}  // namespace vantrel
