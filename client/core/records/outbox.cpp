/*
 * Converts outbox entries, failures and conflicts to and from JSON. An entry has two encodings:
 * the local one adds "sent" to a sealed entry, and the wire one never carries it. Entries are
 * shared through makeEntry, which forces `data` and `payload` to be objects. sealed hands back a
 * new shared entry instead of changing the old one. The readers check the shape and call
 * invalidRecord on malformed input; a "commandType" key marks a command, and a failure nests a
 * whole entry under "operation".
 */
#include "records/outbox.h"

#include "records/json_reading.h"

namespace vantrel {
namespace {

// Gives the member only when it is present and is an object. A missing key, null or an array all
// read as {}, so callers never hold a non-object payload.
Json object(const Json& json, const char* key) {
  auto it = json.find(key);
  return it != json.end() && it->is_object() ? *it : Json::object();
}

Json nullable(const std::optional<Record>& record) {
  return record ? toJson(*record) : Json(nullptr);
}

}  // namespace

OutboxEntryPtr makeEntry(OutboxEntry entry) {
  // For example, a `data` of null or [1] becomes {}. The readers and toWireJson then always see
  // objects here.
  if (!entry.data.is_object()) entry.data = Json::object();
  if (!entry.payload.is_object()) entry.payload = Json::object();
  return std::make_shared<const OutboxEntry>(std::move(entry));
}

Json toJson(const OutboxEntry& entry) {
  Json json = toWireJson(entry);
  // The key appears only when the entry is sealed, so the stored form of an unsealed entry is
  // exactly its wire form.
  if (entry.sent) json["sent"] = true;
  return json;
}

OutboxEntryPtr sealed(const OutboxEntryPtr& entry) {
  // An entry that is already sealed comes back as the same pointer. Otherwise the copy keeps the
  // shared original untouched for any outbox that still holds it.
  if (entry->sent) return entry;
  OutboxEntry copy = *entry;
  copy.sent = true;
  return makeEntry(std::move(copy));
}

Json toWireJson(const OutboxEntry& entry) {
  Json json = Json::object();
  // A command is known by `commandType` alone, which also makes the dereference below valid. Its
  // wire form is tagged "kind": "command" and has no entity fields; a mutation carries no "kind".
  if (entry.isCommand()) {
    json["kind"] = "command";
    json["mutationId"] = entry.mutationId;
    json["commandType"] = *entry.commandType;
    json["aggregateId"] = entry.aggregateId;
    json["baseVersion"] = entry.baseVersion;
    json["clientUpdatedAt"] = entry.clientUpdatedAt;
    json["payload"] = entry.payload;
    if (entry.optimisticRecord) json["optimisticRecord"] = toJson(*entry.optimisticRecord);
    return json;
  }
  json["mutationId"] = entry.mutationId;
  json["entityType"] = entry.entityType;
  json["entityId"] = entry.entityId;
  json["operation"] = entry.operation;
  json["baseVersion"] = entry.baseVersion;
  json["clientUpdatedAt"] = entry.clientUpdatedAt;
  json["data"] = entry.data;
  return json;
}

OutboxEntry outboxEntryFromJson(const Json& json) {
  if (!json.is_object()) invalidRecord();
  OutboxEntry entry;
  entry.mutationId = requiredTextField(json, "mutationId");
  entry.baseVersion = integerField(json, "baseVersion");
  entry.clientUpdatedAt = textField(json, "clientUpdatedAt");
  auto sent = json.find("sent");
  // Read leniently: a missing key, a non-boolean or false all leave the entry unsealed.
  entry.sent = sent != json.end() && sent->is_boolean() && sent->get<bool>();
  // The key's presence alone chooses the command branch; "kind" is never read back.
  if (json.contains("commandType")) {
    entry.commandType = requiredTextField(json, "commandType");
    entry.aggregateId = textField(json, "aggregateId");
    entry.payload = object(json, "payload");
    auto optimistic = json.find("optimisticRecord");
    // An absent key and an explicit null both leave `optimisticRecord` empty.
    if (optimistic != json.end() && !optimistic->is_null()) {
      entry.optimisticRecord = Record(recordFromJson(*optimistic));
    }
    return entry;
  }
  entry.entityType = requiredTextField(json, "entityType");
  entry.entityId = requiredTextField(json, "entityId");
  entry.operation = textField(json, "operation");
  // Any operation other than exactly "upsert" or "delete" makes the whole entry unreadable.
  if (entry.operation != "upsert" && entry.operation != "delete") invalidRecord();
  entry.data = object(json, "data");
  return entry;
}

Json toJson(const Failure& failure) {
  return Json{{"mutationId", failure.mutationId},
              {"code", failure.code},
              {"detectedAt", failure.detectedAt},
              {"operation", toJson(failure.operation)}};
}

Failure failureFromJson(const Json& json) {
  // The nested entry is required before any other field is read. It is then parsed by
  // outboxEntryFromJson, so a malformed one raises too.
  if (!json.is_object() || !json.contains("operation")) invalidRecord();
  Failure failure;
  failure.mutationId = requiredTextField(json, "mutationId");
  failure.code = textField(json, "code");
  failure.detectedAt = textField(json, "detectedAt");
  failure.operation = outboxEntryFromJson(json.at("operation"));
  return failure;
}

Json toJson(const Conflict& conflict) {
  Json json{{"id", conflict.id},
            {"mutationId", conflict.mutationId},
            {"entityType", conflict.entityType},
            {"entityId", conflict.entityId},
            {"localPayload", conflict.localPayload},
            {"serverPayload", conflict.serverPayload},
            {"serverVersion", conflict.serverVersion},
            {"detectedAt", conflict.detectedAt},
            {"hasLocalMutation", conflict.hasLocalMutation}};
  // The key is written only when a server record exists. conflictFromJson reads an absent key and
  // null alike as no record.
  if (conflict.server) json["server"] = nullable(conflict.server);
  return json;
}

Conflict conflictFromJson(const Json& json) {
  if (!json.is_object()) invalidRecord();
  Conflict conflict;
  conflict.id = requiredTextField(json, "id");
  conflict.mutationId = textField(json, "mutationId");
  conflict.entityType = textField(json, "entityType");
  conflict.entityId = textField(json, "entityId");
  conflict.localPayload = object(json, "localPayload");
  conflict.serverPayload = object(json, "serverPayload");
  conflict.serverVersion = integerField(json, "serverVersion");
  conflict.detectedAt = textField(json, "detectedAt");
  auto local = json.find("hasLocalMutation");
  // The same lenient boolean as "sent": anything but a true boolean reads as false.
  conflict.hasLocalMutation = local != json.end() && local->is_boolean() && local->get<bool>();
  auto server = json.find("server");
  if (server != json.end() && !server->is_null()) conflict.server = Record(recordFromJson(*server));
  return conflict;
}

}  // namespace vantrel
