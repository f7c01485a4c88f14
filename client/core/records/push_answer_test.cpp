/*
 * Table-driven tests of pushAnswerFromJson and applyPushAnswer. Helpers build student entries
 * (sealed ones through `sent`), synced records, and earlier conflicts and failures. dump renders a
 * state as one comparable line. Each case starts from cursor 5, with records derived by laying the
 * outbox over the synced records and a batch made of the sealed entries only. It then compares the
 * dump after the answer and checks that `before` is left as it was.
 */
#include "records/push_answer.h"

#include <gtest/gtest.h>

#include "records/merge.h"
#include "support/user_error.h"

namespace vantrel {
namespace push_answer_test {

const std::string kSchool = "school-1";

// Always a "student" upsert with clientUpdatedAt "t1", left unsealed; an unsealed entry is one
// queued while the batch was out.
OutboxEntryPtr upsert(const std::string& mutationId, const std::string& id, int64_t base,
                      Json data) {
  OutboxEntry entry;
  entry.mutationId = mutationId;
  entry.entityType = "student";
  entry.entityId = id;
  entry.baseVersion = base;
  entry.data = std::move(data);
  entry.clientUpdatedAt = "t1";
  return makeEntry(std::move(entry));
}

// Sealing is what puts an entry in the batch the test loop builds.
OutboxEntryPtr sent(const std::string& mutationId, const std::string& id, int64_t base, Json data) {
  return sealed(upsert(mutationId, id, base, std::move(data)));
}

// The record has no last mutation, so dump shows it "by -" unless an outbox entry overlays it.
RecordPtr stored(const std::string& id, int64_t version, Json data) {
  RecordFields record;
  record.schoolId = kSchool;
  record.entityType = "student";
  record.entityId = id;
  record.version = version;
  record.data = objectText(data);
  return makeRecord(record);
}

// Fixed to entity s1 and server version 2, with empty payloads and no local mutation; dump shows
// "no local server v2{}".
Conflict conflict(const std::string& id, const std::string& mutationId) {
  Conflict conflict;
  conflict.id = id;
  conflict.mutationId = mutationId;
  conflict.entityType = "student";
  conflict.entityId = "s1";
  conflict.serverVersion = 2;
  return conflict;
}

// The operation is an upsert of s1 on base 1 with empty data. detectedAt stays empty, so dump
// omits " at".
Failure failure(const std::string& mutationId, const std::string& code) {
  Failure failure;
  failure.mutationId = mutationId;
  failure.code = code;
  failure.operation = *upsert(mutationId, "s1", 1, {});
  return failure;
}

// The state as one line: the outbox ("*" for a sealed entry), the records, the failures, the
// conflicts and the cursor.
std::string dump(const OfflineState& state) {
  std::string outbox;
  for (const auto& e : state.outbox) {
    if (!outbox.empty()) outbox += ", ";
    // One entry reads like "*m1:s1@3{"n":2}": a star when sealed, then
    // mutationId:entityId@baseVersion and the data.
    outbox += (e->sent ? "*" : "") + e->mutationId + ":" + e->entityId + "@" +
              std::to_string(e->baseVersion) + e->data.dump();
  }
  std::string records;
  state.records.forEach([&](const RecordPtr& r) {
    if (!records.empty()) records += ", ";
    // A record reads like "s1 v4{"n":2} by m2", with "-" when no mutation last touched it.
    records += std::string(r->entityId()) + " v" + std::to_string(r->version()) +
               std::string(r->data()) + " by " + std::string(r->lastMutationId().value_or("-"));
  });
  std::string failures;
  for (const auto& f : state.failures) {
    if (!failures.empty()) failures += ", ";
    // " sealed" would show a failure that kept its seal; applyPushAnswer clears it, so no
    // expectation contains it.
    failures += f.mutationId + ":" + f.code + (f.operation.sent ? " sealed" : "") +
                (f.detectedAt.empty() ? "" : " at " + f.detectedAt);
  }
  std::string conflicts;
  for (const auto& c : state.conflicts) {
    if (!conflicts.empty()) conflicts += ", ";
    // "local" with the payload only when the conflicting mutation was in the batch.
    conflicts += c.id + " " + c.mutationId + " " + c.entityId +
                 (c.hasLocalMutation ? " local" + c.localPayload.dump() : " no local") +
                 " server v" + std::to_string(c.serverVersion) + c.serverPayload.dump();
  }
  return "outbox [" + outbox + "] records [" + records + "] failures [" + failures +
         "] conflicts [" + conflicts + "] cursor " + std::to_string(state.cursor);
}

TEST(ApplyPushAnswer, FoldsAcknowledgementsRejectionsConflictsAndTheCursor) {
  struct Case {
    const char* name;
    std::vector<RecordPtr> service;  // the records as last synchronised
    Outbox outbox;                   // the sealed entries are the batch that was sent
    std::vector<Conflict> conflicts;
    std::vector<Failure> failures;
    const char* answer;
    bool followCursor;
    const char* expected;
  };
  // Notes on the expectations. In the second case, m2 is rebased to base 4 and its data shows over
  // the returned v4; the cursor stays 5 because no cursor was sent. In the third, s2 was
  // acknowledged without returned records, so its optimistic "v3 by m2" stays. In the conflict
  // case, m7 was not sent, so it gets the fresh id conflict-1 and server v0{}. In the cursor case,
  // 6 and 7 follow 5 but 9 does not.
  const std::vector<Case> cases = {
      {"an acknowledged edit leaves the outbox for the service's record",
       {stored("s1", 3, {{"n", 1}})},
       {sent("m1", "s1", 3, {{"n", 2}})},
       {},
       {},
       R"({"acknowledged": [{"mutationId": "m1", "version": 4, "cursor": 6, "records": [
             {"entityType": "student", "entityId": "s1", "version": 4, "data": {"n": 2}}]}]})",
       true,
       "outbox [] records [s1 v4{\"n\":2} by -] failures [] conflicts [] cursor 6"},
      {"an edit made while the batch was out stays over the returned record, on its version",
       {stored("s1", 3, {{"n", 1}})},
       {sent("m1", "s1", 3, {{"n", 2}}), upsert("m2", "s1", 3, {{"n", 3}})},
       {},
       {},
       R"({"acknowledged": [{"mutationId": "m1", "version": 4, "records": [
             {"entityType": "student", "entityId": "s1", "version": 4, "data": {"n": 2}}]}]})",
       true,
       "outbox [m2:s1@4{\"n\":3}] records [s1 v4{\"n\":3} by m2] failures [] conflicts [] "
       "cursor 5"},
      {"a rejected creation becomes an unsealed failure and takes its record away",
       {stored("s2", 3, {})},
       {sent("m1", "s1", 0, {{"n", 1}}), sent("m2", "s2", 3, {{"n", 2}})},
       {},
       {},
       R"({"rejected": [{"mutationId": "m1", "code": "permission_denied"}],
           "acknowledged": [{"mutationId": "m2", "version": 4}]})",
       true,
       "outbox [] records [s2 v3{\"n\":2} by m2] failures [m1:permission_denied at now] "
       "conflicts [] cursor 5"},
      {"a rejected edit keeps the record and waits as a failure",
       {stored("s1", 3, {{"n", 1}})},
       {sent("m1", "s1", 3, {{"n", 2}})},
       {},
       {},
       R"({"rejected": [{"mutationId": "m1", "code": "validation_failed"}]})",
       true,
       "outbox [] records [s1 v3{\"n\":2} by m1] failures [m1:validation_failed at now] "
       "conflicts [] cursor 5"},
      {"a rejection of an entry that was not sent is ignored",
       {},
       {sent("m1", "s1", 0, {}), upsert("m2", "s2", 0, {})},
       {},
       {},
       R"({"rejected": [{"mutationId": "m2", "code": "x"}, {"mutationId": "m9", "code": "x"}]})",
       true,
       "outbox [*m1:s1@0{}, m2:s2@0{}] records [s1 v0{} by m1, s2 v0{} by m2] failures [] "
       "conflicts [] cursor 5"},
      {"a conflict keeps the local payload and the service's record, and its id when it recurs",
       {stored("s1", 3, {{"n", 1}})},
       {sent("m1", "s1", 3, {{"n", 2}})},
       {conflict("c-old", "m1")},
       {},
       R"({"conflicts": [{"mutationId": "m1", "entityType": "student", "entityId": "s1",
             "server": {"entityType": "student", "entityId": "s1", "version": 5,
                        "data": {"n": 9}}},
           {"mutationId": "m7", "entityType": "student", "entityId": "s7"}]})",
       true,
       "outbox [*m1:s1@3{\"n\":2}] records [s1 v3{\"n\":2} by m1] failures [] "
       "conflicts [c-old m1 s1 local{\"n\":2} server v5{\"n\":9}, "
       "conflict-1 m7 s7 no local server v0{}] cursor 5"},
      {"an acknowledgement clears the mutation's earlier conflict and failure",
       {stored("s1", 3, {})},
       {sent("m1", "s1", 3, {{"n", 2}})},
       {conflict("c-old", "m1"), conflict("c-other", "m8")},
       {failure("m1", "x"), failure("m8", "y")},
       R"({"acknowledged": [{"mutationId": "m1", "version": 4}]})",
       true,
       "outbox [] records [s1 v3{\"n\":2} by m1] failures [m8:y] "
       "conflicts [c-other m8 s1 no local server v2{}] cursor 5"},
      {"the cursor follows only the positions right after it",
       {},
       {sent("m1", "s1", 0, {}), sent("m2", "s2", 0, {}), sent("m3", "s3", 0, {})},
       {},
       {},
       R"({"acknowledged": [{"mutationId": "m1", "cursor": 7}, {"mutationId": "m2", "cursor": 6},
                            {"mutationId": "m3", "cursor": 9}]})",
       true,
       "outbox [] records [s1 v0{} by m1, s2 v0{} by m2, s3 v0{} by m3] failures [] "
       "conflicts [] cursor 7"},
      {"a post limited to sections leaves the cursor for the pull",
       {},
       {sent("m1", "s1", 0, {})},
       {},
       {},
       R"({"acknowledged": [{"mutationId": "m1", "cursor": 6}]})",
       false,
       "outbox [] records [s1 v0{} by m1] failures [] conflicts [] cursor 5"},
  };
  for (const auto& test : cases) {
    OfflineState before;
    before.schoolId = kSchool;
    before.cursor = 5;
    before.outbox = test.outbox;
    // Built as the app shows them: pending entries, sealed or not, are laid over the synced
    // records.
    before.records = applyPendingOperations(kSchool, RecordSet::from(test.service), test.outbox);
    before.conflicts = test.conflicts;
    before.failures = test.failures;
    Outbox batch;
    for (const auto& entry : test.outbox) {
      if (entry->sent) batch.push_back(entry);
    }
    // New conflicts are named conflict-1, conflict-2, … in the order they are met.
    int conflictIds = 0;
    const PushContext context{kSchool, "now", test.followCursor,
                              [&] { return "conflict-" + std::to_string(++conflictIds); }};
    // Captured before the call, to prove below that applyPushAnswer leaves its input untouched.
    const std::string unchanged = dump(before);
    const OfflineState after =
        applyPushAnswer(before, batch, pushAnswerFromJson(Json::parse(test.answer)), context);
    EXPECT_EQ(dump(after), test.expected) << test.name;
    EXPECT_EQ(dump(before), unchanged) << test.name << ": input changed";
  }
}

TEST(PushAnswerFromJson, ReadsMissingListsAsEmptyAndRefusesMalformedRecords) {
  // A null list reads as empty, and so does an answer that is an array.
  EXPECT_TRUE(pushAnswerFromJson(Json::parse(R"({"acknowledged": null})")).empty());
  EXPECT_TRUE(pushAnswerFromJson(Json::array()).empty());
  // A returned record without its entity type and id makes the whole answer raise.
  EXPECT_THROW(pushAnswerFromJson(Json::parse(
                   R"({"acknowledged": [{"mutationId": "m1", "records": [{"version": 1}]}]})")),
               UserError);
}

}  // namespace push_answer_test
}  // namespace vantrel
