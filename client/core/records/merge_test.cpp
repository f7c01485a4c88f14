/*
 * Checks the merge functions through small entry and record builders and one-line dumps of each
 * result. The outbox cases run as a table, and each case also confirms that its input outbox is
 * left unchanged. The other tests fold records through applyPendingOperations, applyPulledChanges,
 * applyAcknowledgedRecords and dropRejectedCreations. They then read the results back through
 * ReadView, with failures and a scope filter.
 */
#include "records/merge.h"

#include <gtest/gtest.h>

#include "records/read_view.h"

namespace vantrel {
namespace merge_test {

const std::string kSchool = "school-1";

// A student mutation; the operation keeps its default, which the dumps show as upsert.
OutboxEntryPtr upsert(const std::string& mutationId, const std::string& id, int64_t base, Json data,
                      const std::string& at = "t1") {
  OutboxEntry entry;
  entry.mutationId = mutationId;
  entry.entityType = "student";
  entry.entityId = id;
  entry.baseVersion = base;
  entry.data = std::move(data);
  entry.clientUpdatedAt = at;
  return makeEntry(std::move(entry));
}

OutboxEntryPtr remove(const std::string& mutationId, const std::string& id, int64_t base,
                      const std::string& at = "t2") {
  // Starts from an upsert with an empty object and turns it into a delete, so every delete here
  // carries {} as data.
  OutboxEntry entry = *upsert(mutationId, id, base, Json::object(), at);
  entry.operation = "delete";
  return makeEntry(std::move(entry));
}

// A payment.record command whose optimistic payment record carries the payload as its data and
// sets no version, so the overlay gives it the entry's base.
OutboxEntryPtr command(const std::string& mutationId, const std::string& paymentId, Json payload) {
  OutboxEntry entry;
  entry.mutationId = mutationId;
  entry.commandType = "payment.record";
  entry.aggregateId = paymentId;
  entry.payload = std::move(payload);
  entry.clientUpdatedAt = "t3";
  RecordFields optimistic;
  optimistic.entityType = "payment";
  optimistic.entityId = paymentId;
  optimistic.data = objectText(entry.payload);
  entry.optimisticRecord = Record(optimistic);
  return makeEntry(std::move(entry));
}

// A record as the service stored it for the open school, with no lastMutationId, which the record
// dump prints as "-".
RecordFields stored(const std::string& type, const std::string& id, int64_t version, Json data) {
  RecordFields record;
  record.schoolId = kSchool;
  record.entityType = type;
  record.entityId = id;
  record.version = version;
  record.data = objectText(data);
  record.clientUpdatedAt = "t0";
  return record;
}

// The outbox as one line: "id:op:entity@base{data}" per entry.
std::string dump(const Outbox& outbox) {
  std::string text;
  for (const auto& e : outbox) {
    if (!text.empty()) text += " | ";
    // Commands print their type and payload; mutations print their operation, record id and base,
    // with a leading "*" when sent.
    if (e->isCommand()) {
      text += e->mutationId + ":" + *e->commandType + e->payload.dump();
    } else {
      text += (e->sent ? "*" : "") + e->mutationId + ":" + e->operation + ":" + e->entityId + "@" +
              std::to_string(e->baseVersion) + e->data.dump();
    }
  }
  return text;
}

// The records as one line: "type/id v<version> <data> [deleted] by <mutation>".
std::string dump(const RecordSet& records) {
  std::string text;
  records.forEach([&](const RecordPtr& r) {
    if (!text.empty()) text += " | ";
    // Only tombstones get the deleted@ part.
    const std::string deleted = r->deletedAt() ? " deleted@" + std::string(*r->deletedAt()) : "";
    text += std::string(r->entityType()) + "/" + std::string(r->entityId()) + " v" +
            std::to_string(r->version()) + " " + std::string(r->data()) + deleted + " by " +
            std::string(r->lastMutationId().value_or("-"));
  });
  return text;
}

TEST(MergeIntoOutbox, KeepsOneMutationPerRecordAndCommandsInPlace) {
  struct Case {
    const char* name;
    Outbox outbox;
    std::vector<OutboxEntryPtr> entries;
    const char* expected;
  };
  // In the third case the edit m2 at base 0 lands in the pending delete's slot and takes its id m1
  // and base 5. In the fifth, m1 for s2 finds no pending entry for s2 but its id is already
  // queued, so it is dropped.
  const std::vector<Case> cases = {
      {"creation then delete forgets the record",
       {upsert("m1", "s1", 0, {{"n", 1}})},
       {remove("m2", "s1", 0)},
       ""},
      {"two edits keep the first id and base, the second data",
       {upsert("m1", "s1", 3, {{"n", 1}})},
       {upsert("m2", "s1", 4, {{"n", 2}})},
       "m1:upsert:s1@3{\"n\":2}"},
      {"an edit after a pending delete replaces it in place",
       {upsert("m0", "s0", 1, {}), remove("m1", "s1", 5)},
       {upsert("m2", "s1", 0, {{"n", 3}})},
       "m0:upsert:s0@1{} | m1:upsert:s1@5{\"n\":3}"},
      {"a delete of a synced record replaces its pending edit",
       {upsert("m1", "s1", 2, {{"n", 1}})},
       {remove("m2", "s1", 2)},
       "m1:delete:s1@2{}"},
      {"a known mutation id is not queued twice",
       {upsert("m1", "s1", 0, {})},
       {upsert("m1", "s2", 0, {})},
       "m1:upsert:s1@0{}"},
      {"a command replaces the command with its id in place",
       {command("c1", "p1", {{"amount", 5000}}), upsert("m1", "s1", 0, {})},
       {command("c1", "p1", {{"amount", 7500}}), command("c2", "p2", {{"amount", 100}})},
       "c1:payment.record{\"amount\":7500} | m1:upsert:s1@0{} | c2:payment.record{\"amount\":100}"},
      // "*" marks an entry sealed as sent: the service may already have applied it.
      {"an edit of a sent entry's record is queued on its own",
       {sealed(upsert("m1", "s1", 3, {{"n", 1}}))},
       {upsert("m2", "s1", 3, {{"n", 2}})},
       "*m1:upsert:s1@3{\"n\":1} | m2:upsert:s1@3{\"n\":2}"},
      {"further edits merge into the unsent entry",
       {sealed(upsert("m1", "s1", 3, {{"n", 1}})), upsert("m2", "s1", 3, {{"n", 2}})},
       {upsert("m3", "s1", 3, {{"n", 3}})},
       "*m1:upsert:s1@3{\"n\":1} | m2:upsert:s1@3{\"n\":3}"},
      {"a delete after a sent creation is sent, never cancelled",
       {sealed(upsert("m1", "s1", 0, {{"n", 1}})), upsert("m2", "s1", 0, {{"n", 2}})},
       {remove("m3", "s1", 0)},
       "*m1:upsert:s1@0{\"n\":1} | m2:delete:s1@0{}"},
  };
  for (const auto& test : cases) {
    // A copy taken before merging, so the dumps can show the input outbox was not changed.
    const Outbox before = test.outbox;
    EXPECT_EQ(dump(mergeIntoOutbox(test.outbox, test.entries)), test.expected) << test.name;
    EXPECT_EQ(dump(test.outbox), dump(before)) << test.name << ": input changed";
  }
}

TEST(RebaseAfterAcknowledgement, MovesTheRecordsLaterEditsToTheAcknowledgedVersion) {
  // s1 has an unsent edit at base 0, while s2 has only a sealed one.
  const Outbox outbox = {upsert("m0", "s0", 1, {}), upsert("m2", "s1", 0, {{"n", 2}}),
                         sealed(upsert("m3", "s2", 0, {}))};
  // The s1 acknowledgement at version 1 moves m2's base from 0 to 1; s0 is untouched and the
  // sealed m3 keeps base 0.
  EXPECT_EQ(dump(rebaseAfterAcknowledgement(outbox, {{"student", "s1", 1}})),
            "m0:upsert:s0@1{} | m2:upsert:s1@1{\"n\":2} | *m3:upsert:s2@0{}");
  // The same id with type "class" matches nothing, since every entry here is a student.
  EXPECT_EQ(dump(rebaseAfterAcknowledgement(outbox, {{"class", "s1", 1}})), dump(outbox));
}

TEST(ApplyPendingOperations, OverlaysMutationsThenOptimisticRecords) {
  const RecordSet records = RecordSet::from({
      makeRecord(stored("student", "s1", 4, {{"n", 1}})),
      makeRecord(stored("student", "s2", 2, {{"n", 2}})),
  });
  // Updates s1, deletes s2, creates s3 and adds the payment p1 through a command.
  const RecordSet result = applyPendingOperations(
      kSchool, records,
      {upsert("m1", "s1", 4, {{"n", 10}}), remove("m2", "s2", 2), upsert("m3", "s3", 0, {{"n", 3}}),
       command("c1", "p1", {{"amount", 5000}})});
  // s1 keeps its stored version 4, while s3 and p1 have no stored record and take their base 0.
  EXPECT_EQ(dump(result),
            "payment/p1 v0 {\"amount\":5000} by c1 | "
            "student/s1 v4 {\"n\":10} by m1 | "
            "student/s2 v2 {\"n\":2} deleted@t2 by m2 | "  // an optimistic delete keeps the data
            "student/s3 v0 {\"n\":3} by m3");
  // The input set still holds the stored values.
  EXPECT_EQ(dump(records), "student/s1 v4 {\"n\":1} by - | student/s2 v2 {\"n\":2} by -");
}

TEST(ApplyServiceAnswers, NewerOrEqualVersionsWinAndDeletesBecomeTombstones) {
  const RecordSet records = RecordSet::from({
      makeRecord(stored("student", "s1", 5, {{"n", 1}})),
      makeRecord(stored("student", "s2", 5, {{"n", 2}})),
      makeRecord(stored("student", "s3", 5, {{"n", 3}})),
  });
  auto change = [](const char* id, int64_t version, const char* operation, Json data) {
    PulledChange c;
    c.entityType = "student";
    c.entityId = id;
    c.version = version;
    c.operation = operation;
    c.data = objectText(data);
    c.clientUpdatedAt = "t9";
    c.mutationId = std::string("x-") + id;
    return c;
  };
  // s1's change at 4 is older than the stored 5 and is ignored, s2 at an equal 5 is applied, s3 at
  // 6 becomes a tombstone with the change's data, and s4 is new.
  const RecordSet pulled = applyPulledChanges(
      kSchool, records,
      {change("s1", 4, "upsert", {{"n", 99}}), change("s2", 5, "upsert", {{"n", 20}}),
       change("s3", 6, "delete", {{"n", 30}}), change("s4", 1, "upsert", {{"n", 4}})});
  EXPECT_EQ(dump(pulled),
            "student/s1 v5 {\"n\":1} by - | student/s2 v5 {\"n\":20} by x-s2 | "
            "student/s3 v6 {\"n\":30} deleted@t9 by x-s3 | student/s4 v1 {\"n\":4} by x-s4");
  // A view with no failures hides the s3 tombstone, leaving s1, s2 and s4.
  const ReadView view(pulled, {});
  EXPECT_EQ(view.records("student").size(), 3u);
  EXPECT_EQ(view.record("student", "s3"), nullptr);
  const auto byId = view.recordMap("student");
  EXPECT_EQ(byId.size(), 3u);
  EXPECT_EQ(byId.count("s3"), 0u);
  EXPECT_EQ(byId.at("s4")->version(), 1);

  // Returned records name another school: s1 at 4 loses to the stored 5, while s2 at 6 replaces it
  // and is stamped with the open school.
  RecordFields older = stored("student", "s1", 4, {{"n", -1}});
  older.schoolId = "another-school";
  RecordFields newer = stored("student", "s2", 6, {{"n", 21}});
  newer.schoolId = "another-school";
  const RecordSet acknowledged = applyAcknowledgedRecords(kSchool, records, {older, newer});
  EXPECT_EQ(dump(acknowledged),
            "student/s1 v5 {\"n\":1} by - | student/s2 v6 {\"n\":21} by - | student/s3 v5 "
            "{\"n\":3} by -");
  EXPECT_EQ(acknowledged.find("student", "s2")->schoolId(), kSchool);
}

TEST(DropRejectedCreations, RemovesOnlyRejectedCreationsAndReturnsTheSameSetOtherwise) {
  // Two creations at base 0 (m1 and the command c1), an edit of a known record at base 3 and a
  // delete at base 0.
  const std::vector<OutboxEntryPtr> batch = {upsert("m1", "s1", 0, {}), upsert("m2", "s2", 3, {}),
                                             remove("m3", "s3", 0), command("c1", "p1", {})};
  const RecordSet records = applyPendingOperations(kSchool, RecordSet(), batch);
  // m2 is not a creation and m3 is a delete, so nothing is removed and the same set comes back.
  EXPECT_TRUE(dropRejectedCreations(records, batch, {"m2", "m3"}).sameAs(records));
  EXPECT_TRUE(dropRejectedCreations(records, batch, {}).sameAs(records));
  // Rejecting m1 and c1 removes s1 and the payment p1, leaving the edit and the tombstone.
  const RecordSet dropped = dropRejectedCreations(records, batch, {"m1", "c1"});
  EXPECT_EQ(dump(dropped), "student/s2 v3 {} by m2 | student/s3 v0 {} deleted@t2 by m3");
}

class OnlyClassC1 : public ScopeFilter {
 public:
  std::vector<RecordPtr> filter(std::string_view type, std::vector<RecordPtr> records,
                                const RecordSet&) const override {
    // Only class records are filtered; records of any other type pass through unchanged.
    if (type == "class")
      std::erase_if(records, [](const RecordPtr& r) { return r->entityId() != "c1"; });
    return records;
  }
};

TEST(ReadView, HidesTombstonesRejectedCreationsAndOutOfScopeRecords) {
  const RecordSet records =
      applyPendingOperations(kSchool,
                             RecordSet::from({makeRecord(stored("class", "c1", 1, {})),
                                              makeRecord(stored("class", "c2", 1, {}))}),
                             {upsert("m1", "s1", 0, {}), upsert("m2", "s2", 0, {})});
  // A permission_denied failure for the creation m1.
  Failure rejected;
  rejected.mutationId = "m1";
  rejected.code = "permission_denied";
  rejected.operation = *upsert("m1", "s1", 0, {});
  // The rejected creation s1 is hidden, while the other pending creation s2 stays visible.
  const ReadView view(records, {rejected});
  EXPECT_EQ(view.records("student").size(), 1u);
  EXPECT_EQ(view.record("student", "s1"), nullptr);
  EXPECT_NE(view.record("student", "s2"), nullptr);

  // The same records seen through the scope filter: class c2 is hidden and c1 stays.
  const ReadView scoped(records, {}, std::make_shared<OnlyClassC1>());
  EXPECT_EQ(scoped.records("class").size(), 1u);
  EXPECT_EQ(scoped.record("class", "c2"), nullptr);
  EXPECT_NE(scoped.record("class", "c1"), nullptr);
}

}  // namespace merge_test
}  // namespace vantrel
