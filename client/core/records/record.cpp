#include "records/record.h"

#include "support/user_error.h"

namespace vantrel {

Json Record::parsedData() const {
  Json parsed = Json::parse(data, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return Json::object();
  return parsed;
}

std::string objectText(const Json& object) {
  if (!object.is_object()) return "{}";
  return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json toJson(const Record& record) {
  Json json = Json::object();
  json["schoolId"] = record.schoolId;
  json["entityType"] = record.entityType;
  json["entityId"] = record.entityId;
  json["version"] = record.version;
  json["data"] = record.parsedData();
  json["deletedAt"] = record.deletedAt ? Json(*record.deletedAt) : Json(nullptr);
  json["lastMutationId"] = record.lastMutationId ? Json(*record.lastMutationId) : Json(nullptr);
  json["clientUpdatedAt"] = record.clientUpdatedAt;
  return json;
}

namespace {

[[noreturn]] void invalidRecord() {
  throw UserError("Enregistrement local illisible.", "invalid_record");
}

std::string textOr(const Json& json, const char* key, std::string fallback) {
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return fallback;
  if (!it->is_string()) invalidRecord();
  return it->get<std::string>();
}

std::optional<std::string> optionalText(const Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) invalidRecord();
  return it->get<std::string>();
}

}  // namespace

Record recordFromJson(const Json& json) {
  if (!json.is_object()) invalidRecord();
  Record record;
  record.schoolId = textOr(json, "schoolId", "");
  record.entityType = textOr(json, "entityType", "");
  record.entityId = textOr(json, "entityId", "");
  if (record.entityType.empty() || record.entityId.empty()) invalidRecord();
  auto version = json.find("version");
  if (version != json.end() && !version->is_null()) {
    if (!version->is_number_integer() || version->get<int64_t>() < 0) invalidRecord();
    record.version = version->get<int64_t>();
  }
  auto data = json.find("data");
  record.data = data != json.end() ? objectText(*data) : "{}";
  record.deletedAt = optionalText(json, "deletedAt");
  record.lastMutationId = optionalText(json, "lastMutationId");
  record.clientUpdatedAt = textOr(json, "clientUpdatedAt", "");
  return record;
}

}  // namespace vantrel
