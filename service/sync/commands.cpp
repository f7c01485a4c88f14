/*
 * Gives command handlers their view of a push and keeps the registry of command types.
 * CommandContext reads the operation's fields once; a missing or mistyped field becomes empty
 * text, version 0 or an empty object. Its put and remove go through the shared ChangeLogWriter and
 * keep, for each record, its state before the command's first write and after its latest one.
 * CommandRegistry maps each command type to one definition and decides whether a post may run it.
 */
#include "sync/commands.h"

#include <algorithm>

#include "access/roles.h"
#include "records/record.h"

namespace vantrel::service {

CommandContext::CommandContext(ChangeLogWriter& writer, const Json& operation,
                               std::string updatedAt, const std::optional<ActivePostContext>& post)
    : writer_(writer), post_(post), clientUpdatedAt_(std::move(updatedAt)) {
  auto text = [&](const char* field) {
    auto it = operation.find(field);
    return it != operation.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  mutationId_ = text("mutationId");
  aggregateId_ = text("aggregateId");
  auto base = operation.find("baseVersion");
  // A missing baseVersion becomes 0, the version the writer gives a record that does not exist.
  baseVersion_ = base != operation.end() && base->is_number_integer() ? base->get<int64_t>() : 0;
  auto payload = operation.find("payload");
  payload_ = payload != operation.end() && payload->is_object() ? *payload : Json::object();
}

std::optional<Json> CommandContext::record(const std::string& type, const std::string& id) {
  auto stored = writer_.current(type, id);
  if (!stored) return std::nullopt;
  // Tombstones come back too, so a handler tells them apart by deletedAt.
  return std::move(stored->json);
}

Json CommandContext::put(const std::string& type, const std::string& id, const Json& data) {
  // The earlier state must be read before the write, because afterwards current returns the new
  // version.
  Json before = recordBefore(type, id);
  Json record = writer_.upsert(type, id, objectText(data), mutationId_, clientUpdatedAt_);
  remember(std::move(before), record);
  return record;
}

Json CommandContext::remove(const std::string& type, const std::string& id) {
  Json before = recordBefore(type, id);
  Json record = writer_.remove(type, id, mutationId_, clientUpdatedAt_);
  remember(std::move(before), record);
  return record;
}

Json CommandContext::recordBefore(const std::string& type, const std::string& id) {
  // Records are matched on the entityType and entityId of their latest state. A command that puts
  // one record twice keeps the state from before its first put and skips the lookup the second
  // time.
  const bool seen = std::any_of(written_.begin(), written_.end(), [&](const Change& change) {
    return change.after["entityType"] == type && change.after["entityId"] == id;
  });
  if (seen) return nullptr;  // its first state is already kept
  auto stored = writer_.current(type, id);
  return stored ? std::move(stored->json) : Json(nullptr);
}

void CommandContext::remember(Json before, Json record) {
  auto same = std::find_if(written_.begin(), written_.end(), [&](const Change& earlier) {
    return earlier.after["entityType"] == record["entityType"] &&
           earlier.after["entityId"] == record["entityId"];
  });
  // A later write replaces only after, so before stays the state the command started from and
  // written_ holds one entry per record, in first-write order.
  if (same != written_.end())
    same->after = std::move(record);
  else
    written_.push_back(Change{std::move(before), std::move(record)});
}

Json CommandContext::writtenRecords() const {
  Json records = Json::array();
  for (const auto& change : written_) records.push_back(change.after);
  return records;
}

void CommandRegistry::add(const std::string& commandType, CommandDefinition definition) {
  // emplace leaves an existing entry in place and returns false, so a duplicate type throws
  // instead of replacing the handler.
  if (!definitions_.emplace(commandType, std::move(definition)).second) {
    throw std::logic_error("command registered twice: " + commandType);
  }
}

const CommandDefinition* CommandRegistry::find(const std::string& commandType) const {
  auto it = definitions_.find(commandType);
  return it == definitions_.end() ? nullptr : &it->second;
}

bool CommandRegistry::allows(const CommandDefinition& definition, const ActivePostContext& post) {
  // The Direction may run every command; any other post needs one of the listed permissions, so an
  // empty list admits only the Direction.
  if (post.roleKey == kDirectionRoleKey) return true;
  return std::any_of(
      definition.permissions.begin(), definition.permissions.end(),
      [&](const std::string& permission) { return isPermissionAllowed(post, permission); });
}

}  // namespace vantrel::service
