/*
 * Checks the JSON form of the offline state. An exported object must read back and write out equal
 * to itself. A new state must show its seeded values and defaults. Each malformed import must
 * raise UserError with the fixed message.
 */
#include "records/offline_state.h"

#include <gtest/gtest.h>

#include "support/user_error.h"

namespace vantrel {
namespace offline_state_test {

// A state as the backup format carries it, with every kind of entry (records by type).
constexpr const char* kExported = R"({
  "schemaVersion": 2, "accountId": "account-1", "schoolId": "school-1", "cursor": 42,
  "records": [
    {"schoolId": "school-1", "entityType": "class", "entityId": "c1", "version": 1,
     "data": {"name": "CM2"}, "deletedAt": "2026-01-03T08:00:00.000Z",
     "lastMutationId": null, "clientUpdatedAt": "2026-01-03T08:00:00.000Z"},
    {"schoolId": "school-1", "entityType": "student", "entityId": "s1", "version": 3,
     "data": {"fullName": "Adjovi Marc", "classId": "c1"}, "deletedAt": null,
     "lastMutationId": "m1", "clientUpdatedAt": "2026-01-02T08:00:00.000Z"}
  ],
  "outbox": [
    {"mutationId": "m1", "entityType": "student", "entityId": "s1", "operation": "upsert",
     "baseVersion": 3, "clientUpdatedAt": "2026-01-02T08:00:00.000Z", "data": {"fullName": "Adjovi Marc"}},
    {"kind": "command", "mutationId": "c1", "commandType": "payment.record", "aggregateId": "p1",
     "baseVersion": 0, "clientUpdatedAt": "2026-01-02T09:00:00.000Z", "payload": {"amount": 15000},
     "optimisticRecord": {"schoolId": "school-1", "entityType": "payment", "entityId": "p1",
       "version": 0, "data": {"amount": 15000}, "deletedAt": null, "lastMutationId": "c1",
       "clientUpdatedAt": "2026-01-02T09:00:00.000Z"}}
  ],
  "conflicts": [
    {"id": "k1", "mutationId": "m1", "entityType": "student", "entityId": "s1",
     "localPayload": {"fullName": "Adjovi Marc"}, "serverPayload": {"fullName": "Adjovi M."},
     "serverVersion": 4, "detectedAt": "2026-01-02T10:00:00.000Z", "hasLocalMutation": true}
  ],
  "failures": [
    {"mutationId": "m9", "code": "permission_denied", "detectedAt": "2026-01-02T11:00:00.000Z",
     "operation": {"mutationId": "m9", "entityType": "class", "entityId": "c9", "operation": "delete",
       "baseVersion": 2, "clientUpdatedAt": "2026-01-02T11:00:00.000Z", "data": {}}}
  ],
  "selectedYearId": "y1", "savedAt": "2026-01-02T12:00:00.000Z", "lastSyncedAt": null,
  "lastSyncError": "Service injoignable.", "retryAttempt": 3, "nextRetryAt": "2026-01-02T12:00:32.000Z"
})";

TEST(OfflineState, ExportedJsonReadsBackToTheSameObject) {
  const Json exported = Json::parse(kExported);
  const OfflineState state = offlineStateFromJson(exported);
  EXPECT_EQ(state.records.size(), 2u);
  EXPECT_TRUE(state.outbox[1]->isCommand());
  // Writing the read state must compare equal to the parsed object, so every field that is read is
  // written back in the same form.
  EXPECT_EQ(toJson(state), exported);
}

TEST(OfflineState, NewStateTakesItsSeedAndTheDefaults) {
  // A fixed clock makes savedAt in the output predictable.
  ManualClockForTest clock(1767225600000);
  OfflineStateSeed seed;
  // A negative seed cursor, expected as 0 in the output.
  seed.cursor = -4;
  seed.selectedYearId = "y1";
  const OfflineState state = newOfflineState("anonymous", "school-1", seed, clock);
  const Json json = toJson(state);
  // Optional texts that are not set come out as null and empty lists as [], showing the full set
  // of keys of a new state.
  EXPECT_EQ(json.dump(),
            R"({"schemaVersion":2,"accountId":"anonymous","schoolId":"school-1","cursor":0,)"
            R"("records":[],"outbox":[],"conflicts":[],"failures":[],"selectedYearId":"y1",)"
            R"("savedAt":"2026-01-01T00:00:00.000Z","lastSyncedAt":null,"lastSyncError":null,)"
            R"("retryAttempt":0,"nextRetryAt":null})");
}

TEST(OfflineState, MalformedImportIsRefusedWithAClearMessage) {
  // In turn: a value that is not an object, a state with no schoolId, a record whose entityType is
  // a number, and an outbox entry whose operation is neither upsert nor delete.
  for (const char* text : {R"([])", R"({"accountId": "a"})",
                           R"({"accountId": "a", "schoolId": "s", "records": [{"entityType": 3}]})",
                           R"({"accountId": "a", "schoolId": "s", "outbox": [{"mutationId": "m",
                               "entityType": "x", "entityId": "y", "operation": "drop"}]})"}) {
    try {
      offlineStateFromJson(Json::parse(text));
      // Reached only when no error was raised.
      ADD_FAILURE() << text;
    } catch (const UserError& error) {
      // Every malformed case must fail with this same message.
      EXPECT_STREQ(error.what(), "Enregistrement local illisible.");
    }
  }
}

}  // namespace offline_state_test
}  // namespace vantrel
