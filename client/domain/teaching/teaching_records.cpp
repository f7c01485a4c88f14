/*
 * Helpers shared by the teaching files. They build teacher names from parsed data, default a blank
 * status, and keep a per-type index of parsed data built once from a read view. They also convert
 * optional text and form fields to JSON, and wrap the upsert, the refusal and the open-school
 * lookup that the write planners call.
 */
#include "teaching/teaching_records.h"

#include "records/accessors.h"
#include "support/text.h"
#include "support/user_error.h"

namespace vantrel {

std::string teacherDisplayName(const Json& data) {
  // The join comes before trimming, so a missing name leaves no stray space, and two missing names
  // give "".
  return trimmed(fieldText(data, {"lastName"}) + " " + fieldText(data, {"firstName"}));
}

std::string teacherFirstLastName(const Json& data) {
  return trimmed(fieldText(data, {"firstName"}) + " " + fieldText(data, {"lastName"}));
}

std::string recordStatusOr(const Json& data, std::string_view blank) {
  std::string status = fieldText(data, {"status"});
  return status.empty() ? std::string(blank) : status;
}

RecordIndex::RecordIndex(const ReadView& view, std::string_view entityType) {
  for (const RecordPtr& record : view.records(entityType)) {
    // emplace keeps the first record when two share an id, and each record's data is parsed only
    // once here.
    data_.emplace(std::string(record->entityId()), record->parsedData());
  }
}

const Json* RecordIndex::find(std::string_view id) const {
  // A blank reference, such as a course without a teacher, finds nothing without touching the map.
  if (id.empty()) return nullptr;
  const auto found = data_.find(std::string(id));
  return found == data_.end() ? nullptr : &found->second;
}

std::string RecordIndex::text(std::string_view id, std::string_view key) const {
  const Json* data = find(id);
  return data ? fieldText(*data, {key}) : std::string();
}

Json nullableText(const std::string& text) {
  return text.empty() ? Json(nullptr) : Json(text);
}

std::string teachingFormText(const Json& json, std::string_view key) {
  const std::optional<Json> value = dataValue(json, {key});
  if (!value) return "";
  // Anything that is not a string goes through jsonToText, so a number sent by a form still reads
  // as text.
  return value->is_string() ? value->get<std::string>() : jsonToText(*value);
}

Json storedTeachingData(const RecordPtr& record) {
  return record ? record->parsedData() : Json::object();
}

RecordChange recordUpsert(std::string_view entityType, std::string_view entityId, Json data) {
  // The change carries the full data object, so callers must merge in the stored fields they want
  // to keep.
  return RecordChange{std::string(entityType), std::string(entityId), "upsert", std::move(data)};
}

void refuseTeaching(std::string_view message, std::string_view code) {
  throw UserError(std::string(message), std::string(code));
}

std::string teachingSchoolId(const WorkspaceStore& store) {
  const WorkspacePtr workspace = store.workspace();
  // The function throws instead of returning an empty id, so no write is planned without an open
  // school.
  if (!workspace) throw UserError("Aucun établissement n’est ouvert.", "no_school");
  return workspace->schoolId;
}

}  // namespace vantrel
