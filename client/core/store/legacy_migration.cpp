/*
 * Moves the data an older version kept for one school into the offline state store. The snapshot
 * comes from the account database's old table, else from a local value. Its cursor and records,
 * the older outbox and conflicts, and the selected year fill a seed, which `store.write` turns
 * into a new state. The local snapshot, outbox and conflicts keys are removed only after that
 * write returns, so a write that throws leaves them in place for a later try.
 */
#include "store/legacy_migration.h"

#include "records/record_set.h"
#include "support/user_error.h"

namespace vantrel {

std::string legacySnapshotKey(const std::string& schoolId) {
  return "tembra:vantrel-web:snapshot:" + schoolId;
}
std::string legacyOutboxKey(const std::string& schoolId) {
  return "tembra:vantrel-web:outbox:" + schoolId;
}
std::string legacyConflictsKey(const std::string& schoolId) {
  return "tembra:vantrel-web:conflicts:" + schoolId;
}
std::string selectedYearKey(const std::string& schoolId) {
  return "tembra:vantrel-web:selected-year:" + schoolId;
}

namespace {

// Calls `read` on each element of an array, skipping those it cannot read.
template <typename Read>
void eachReadable(const std::optional<Json>& list, Read&& read) {
  // An absent value or one that is not an array reads as nothing. Only UserError is caught, so any
  // other exception from `read` still ends the migration.
  if (!list || !list->is_array()) return;
  for (const auto& item : *list) {
    try {
      read(item);
    } catch (const UserError&) {
      // An unreadable item of the older data is left behind.
    }
  }
}

}  // namespace

std::optional<OfflineState> migrateLegacyState(OfflineStateStore& store, ValueStore& localValues,
                                               const std::string& accountId,
                                               const std::string& schoolId, const Clock& clock) {
  std::optional<Json> snapshot;
  try {
    snapshot = store.readLegacySnapshot(accountId, schoolId);
  } catch (const UserError&) {
    // Any UserError from the old table, whatever its code, falls through to the local value.
    snapshot.reset();  // an unreadable old table counts as absent
  }
  if (!snapshot) snapshot = localValues.getJson(legacySnapshotKey(schoolId));
  // A snapshot that is not a JSON object stops here: nothing is written and no key is removed.
  if (!snapshot || !snapshot->is_object()) return std::nullopt;

  OfflineStateSeed seed;
  // A cursor that is missing or not a number leaves the seed's cursor at its default.
  if (auto cursor = snapshot->find("cursor"); cursor != snapshot->end() && cursor->is_number()) {
    seed.cursor = cursor->get<int64_t>();
  }
  std::vector<RecordPtr> records;
  std::optional<Json> snapshotRecords;
  if (auto it = snapshot->find("records"); it != snapshot->end()) snapshotRecords = *it;
  eachReadable(snapshotRecords, [&](const Json& item) {
    RecordFields record = recordFromJson(item);
    // The school being opened replaces whatever school the stored item named.
    record.schoolId = schoolId;
    records.push_back(makeRecord(record));
  });
  seed.records = RecordSet::from(records);
  eachReadable(localValues.getJson(legacyOutboxKey(schoolId)), [&](const Json& item) {
    seed.outbox.push_back(makeEntry(outboxEntryFromJson(item)));
  });
  eachReadable(localValues.getJson(legacyConflictsKey(schoolId)),
               [&](const Json& item) { seed.conflicts.push_back(conflictFromJson(item)); });
  // The selected year is copied but its key is kept, since the current program reads it under the
  // same key.
  seed.selectedYearId = localValues.getText(selectedYearKey(schoolId));

  OfflineState state = store.write(newOfflineState(accountId, schoolId, seed, clock));
  localValues.remove(legacySnapshotKey(schoolId));
  localValues.remove(legacyOutboxKey(schoolId));
  localValues.remove(legacyConflictsKey(schoolId));
  return state;
}

}  // namespace vantrel
