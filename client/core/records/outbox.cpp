#include "records/outbox.h"

#include "support/user_error.h"

namespace vantrel {
namespace {

[[noreturn]] void invalid() {
  throw UserError("Enregistrement local illisible.", "invalid_record");
}

std::string text(const Json& json, const char* key, bool required = false) {
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) {
    if (required) invalid();
    return "";
  }
  if (!it->is_string()) invalid();
  return it->get<std::string>();
}

int64_t integer(const Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return 0;
  if (!it->is_number_integer()) invalid();
  return it->get<int64_t>();
}

Json object(const Json& json, const char* key) {
  auto it = json.find(key);
  return it != json.end() && it->is_object() ? *it : Json::object();
}

Json nullable(const std::optional<Record>& record) {
  return record ? toJson(*record) : Json(nullptr);
}

}  // namespace

OutboxEntryPtr makeEntry(OutboxEntry entry) {
  if (!entry.data.is_object()) entry.data = Json::object();
  if (!entry.payload.is_object()) entry.payload = Json::object();
  return std::make_shared<const OutboxEntry>(std::move(entry));
}

Json toJson(const OutboxEntry& entry) {
  Json json = Json::object();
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
  if (!json.is_object()) invalid();
  OutboxEntry entry;
  entry.mutationId = text(json, "mutationId", /*required=*/true);
  entry.baseVersion = integer(json, "baseVersion");
  entry.clientUpdatedAt = text(json, "clientUpdatedAt");
  if (json.contains("commandType")) {
    entry.commandType = text(json, "commandType", /*required=*/true);
    entry.aggregateId = text(json, "aggregateId");
    entry.payload = object(json, "payload");
    auto optimistic = json.find("optimisticRecord");
    if (optimistic != json.end() && !optimistic->is_null()) {
      entry.optimisticRecord = Record(recordFromJson(*optimistic));
    }
    return entry;
  }
  entry.entityType = text(json, "entityType", /*required=*/true);
  entry.entityId = text(json, "entityId", /*required=*/true);
  entry.operation = text(json, "operation");
  if (entry.operation != "upsert" && entry.operation != "delete") invalid();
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
  if (!json.is_object() || !json.contains("operation")) invalid();
  Failure failure;
  failure.mutationId = text(json, "mutationId", /*required=*/true);
  failure.code = text(json, "code");
  failure.detectedAt = text(json, "detectedAt");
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
  if (conflict.server) json["server"] = nullable(conflict.server);
  return json;
}

Conflict conflictFromJson(const Json& json) {
  if (!json.is_object()) invalid();
  Conflict conflict;
  conflict.id = text(json, "id", /*required=*/true);
  conflict.mutationId = text(json, "mutationId");
  conflict.entityType = text(json, "entityType");
  conflict.entityId = text(json, "entityId");
  conflict.localPayload = object(json, "localPayload");
  conflict.serverPayload = object(json, "serverPayload");
  conflict.serverVersion = integer(json, "serverVersion");
  conflict.detectedAt = text(json, "detectedAt");
  auto local = json.find("hasLocalMutation");
  conflict.hasLocalMutation = local != json.end() && local->is_boolean() && local->get<bool>();
  auto server = json.find("server");
  if (server != json.end() && !server->is_null()) conflict.server = Record(recordFromJson(*server));
  return conflict;
}

}  // namespace vantrel
