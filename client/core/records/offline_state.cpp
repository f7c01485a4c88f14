/*
 * Builds, writes and reads the offline state of one account and one school as a single JSON
 * object. newOfflineState fills a fresh state from a seed and the clock. toJson writes every
 * field, writing optional texts that are not set as null. offlineStateFromJson reads the same
 * object back, refuses wrong types through invalidRecord and gives absent parts their defaults.
 */
#include "records/offline_state.h"

#include <algorithm>

#include "records/json_reading.h"

namespace vantrel {

OfflineState newOfflineState(const std::string& accountId, const std::string& schoolId,
                             const OfflineStateSeed& seed, const Clock& clock) {
  OfflineState state;
  state.accountId = accountId;
  state.schoolId = schoolId;
  // A negative seed cursor becomes 0.
  state.cursor = std::max<int64_t>(0, seed.cursor);
  state.records = seed.records;
  state.outbox = seed.outbox;
  state.conflicts = seed.conflicts;
  state.selectedYearId = seed.selectedYearId;
  // savedAt comes from the clock; failures, the sync fields and the retry count keep their
  // defaults.
  state.savedAt = isoNow(clock);
  return state;
}

namespace {

Json nullableText(const std::optional<std::string>& text) {
  // Optional text that is not set is written as JSON null rather than left out, so every key is
  // always present.
  return text ? Json(*text) : Json(nullptr);
}

const Json& list(const Json& json, const char* key) {
  // A shared empty array stands in for absent or null lists, so callers loop over it without
  // checks.
  static const Json empty = Json::array();
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return empty;
  // Any other non-array value makes the whole state unreadable.
  if (!it->is_array()) invalidRecord();
  return *it;
}

}  // namespace

Json toJson(const OfflineState& state) {
  Json records = Json::array();
  state.records.forEach([&](const RecordPtr& record) { records.push_back(toJson(*record)); });
  Json outbox = Json::array();
  for (const auto& entry : state.outbox) outbox.push_back(toJson(*entry));
  Json conflicts = Json::array();
  for (const auto& conflict : state.conflicts) conflicts.push_back(toJson(conflict));
  Json failures = Json::array();
  for (const auto& failure : state.failures) failures.push_back(toJson(failure));
  // schemaVersion is written from the constant, not from the state's own field.
  return Json{{"schemaVersion", kOfflineStateSchemaVersion},
              {"accountId", state.accountId},
              {"schoolId", state.schoolId},
              {"cursor", state.cursor},
              {"records", std::move(records)},
              {"outbox", std::move(outbox)},
              {"conflicts", std::move(conflicts)},
              {"failures", std::move(failures)},
              {"selectedYearId", nullableText(state.selectedYearId)},
              {"savedAt", state.savedAt},
              {"lastSyncedAt", nullableText(state.lastSyncedAt)},
              {"lastSyncError", nullableText(state.lastSyncError)},
              {"retryAttempt", state.retryAttempt},
              {"nextRetryAt", nullableText(state.nextRetryAt)}};
}

OfflineState offlineStateFromJson(const Json& json) {
  if (!json.is_object()) invalidRecord();
  OfflineState state;
  auto accountId = optionalTextField(json, "accountId");
  auto schoolId = optionalTextField(json, "schoolId");
  // accountId only has to be present as text, while schoolId must also be non-empty.
  if (!accountId || !schoolId || schoolId->empty()) invalidRecord();
  state.accountId = *accountId;
  state.schoolId = *schoolId;
  auto cursor = json.find("cursor");
  if (cursor != json.end() && !cursor->is_null()) {
    if (!cursor->is_number_integer()) invalidRecord();
    // A negative cursor is clamped to 0, while a non-integer one is refused above.
    state.cursor = std::max<int64_t>(0, cursor->get<int64_t>());
  }
  std::vector<RecordPtr> records;
  for (const auto& item : list(json, "records")) {
    RecordFields record = recordFromJson(item);
    record.schoolId = state.schoolId;  // every record of a state has the state's school
    records.push_back(makeRecord(record));
  }
  state.records = RecordSet::from(records);
  for (const auto& item : list(json, "outbox"))
    state.outbox.push_back(makeEntry(outboxEntryFromJson(item)));
  for (const auto& item : list(json, "conflicts"))
    state.conflicts.push_back(conflictFromJson(item));
  for (const auto& item : list(json, "failures")) state.failures.push_back(failureFromJson(item));
  state.selectedYearId = optionalTextField(json, "selectedYearId");
  // An absent or null savedAt reads as an empty string.
  state.savedAt = optionalTextField(json, "savedAt").value_or("");
  state.lastSyncedAt = optionalTextField(json, "lastSyncedAt");
  state.lastSyncError = optionalTextField(json, "lastSyncError");
  auto retry = json.find("retryAttempt");
  // A retryAttempt of any other type is ignored and stays 0.
  if (retry != json.end() && retry->is_number_integer()) state.retryAttempt = retry->get<int>();
  state.nextRetryAt = optionalTextField(json, "nextRetryAt");
  return state;
}

}  // namespace vantrel
