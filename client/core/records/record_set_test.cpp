/*
 * Tests the persistent record set: building one from a list, editing it through an Editor that
 * yields a new snapshot while the old one stays readable, and comparing two snapshots with diff. A
 * fixed scenario checks replacement in place, appending, removal, type ordering and sameAs. A
 * seeded random test drives 60 rounds of 400 edits each against a plain ordered vector model.
 * After every round it checks content, order, size and the reported diff, and at round 50 it
 * empties most of the set.
 */
#include "records/record_set.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace vantrel {
namespace record_set_test {

// Every record lands in school "school-1"; version defaults to 1, so most cases only name a type
// and an id.
RecordPtr make(const std::string& type, const std::string& id, int version = 1) {
  RecordFields record;
  record.schoolId = "school-1";
  record.entityType = type;
  record.entityId = id;
  record.version = version;
  return makeRecord(record);
}

// Renders records as "id@version " with a trailing space after each, so a and b at version 1 read
// "a@1 b@1 "; every expected string below depends on that trailing space.
std::string ids(const std::vector<RecordPtr>& records) {
  std::string text;
  for (const auto& record : records)
    text += std::string(record->entityId()) + "@" + std::to_string(record->version()) + " ";
  return text;
}

TEST(RecordSet, ReplacesInPlaceAppendsNewAndKeepsEarlierSnapshotsIntact) {
  const RecordSet first =
      RecordSet::from({make("class", "a"), make("student", "s"), make("class", "b")});
  RecordSet::Editor editor(first);
  // Putting a key that already exists replaces it at its position: a keeps the first slot of the
  // class list, now at version 2.
  editor.put(make("class", "a", 2));
  // A key not yet present is appended after the existing records of its type.
  editor.put(make("class", "c"));
  EXPECT_TRUE(editor.remove("class", "b"));
  // remove reports whether the key was present; a missing key returns false and leaves the edit
  // unchanged.
  EXPECT_FALSE(editor.remove("class", "missing"));
  const RecordSet second = editor.finish();

  // The snapshot the editor started from must still show the class list as it was before any edit.
  EXPECT_EQ(ids(first.ofType("class")), "a@1 b@1 ");
  EXPECT_EQ(ids(second.ofType("class")), "a@2 c@1 ");
  EXPECT_EQ(second.find("class", "b"), nullptr);
  EXPECT_EQ(second.find("student", "s")->version(), 1);
  EXPECT_EQ(second.size(), 3u);
  // types() comes back sorted rather than in insertion order: the next check builds student before
  // class and still expects class first.
  EXPECT_EQ(second.types(), (std::vector<std::string>{"class", "student"}));
  EXPECT_EQ(RecordSet::from({make("student", "s"), make("class", "a")}).types(),
            (std::vector<std::string>{"class", "student"}));
  EXPECT_FALSE(second.sameAs(first));

  // An editor whose only call removes a missing key must finish with a set that is sameAs its
  // source.
  RecordSet::Editor untouched(second);
  untouched.remove("class", "missing");
  EXPECT_TRUE(untouched.finish().sameAs(second));
}

// Random edits against a plain ordered model: the set must agree on content, order and
// the diff between every two successive snapshots.
TEST(RecordSet, AgreesWithASimpleModelUnderRandomEdits) {
  // The fixed seed makes every run draw the same edits, so a failure reported for a given round
  // can be reproduced.
  std::mt19937 random(42);
  // The vector keeps first-insertion order, which ofType must reproduce; a replacement updates the
  // version in place and keeps the position.
  std::vector<std::pair<std::string, int>> model;  // "type/id" in list order, version
  RecordSet set;
  const char* types[] = {"grade_entry", "student", "payment"};
  for (int round = 0; round < 60; ++round) {
    RecordSet::Editor editor(set);
    std::map<std::string, std::string> expectedChanges;
    for (int step = 0; step < 400; ++step) {
      const std::string type = types[random() % 3];
      // Three types times 2500 ids gives at most 7500 distinct keys, so a round mixes new keys
      // with replacements and removals of existing ones.
      const std::string id = std::to_string(random() % 2500);
      const std::string key = type + "/" + id;
      auto it =
          std::find_if(model.begin(), model.end(), [&](auto& item) { return item.first == key; });
      // One step in four, on average, is a removal; the rest are puts.
      if (random() % 4 == 0) {
        // remove must return true exactly when the model holds the key.
        EXPECT_EQ(editor.remove(type, id), it != model.end());
        if (it != model.end()) {
          model.erase(it);
          expectedChanges[key] = "removed";
        }
      } else {
        // step stays below 400, so round * 1000 + step differs for every put; round 3, step 17
        // gives 3017. Each put therefore carries a new version.
        const int version = round * 1000 + step;
        editor.put(make(type, id, version));
        if (it != model.end()) {
          it->second = version;
        } else {
          model.emplace_back(key, version);
        }
        // A put counts as "changed" whether it creates or replaces; a later removal of the same
        // key in this round overwrites it with "removed".
        expectedChanges[key] = "changed";
      }
    }
    const RecordSet next = editor.finish();
    std::map<std::string, std::string> reported;
    // diff compares the snapshot from before this round with the one the editor produced; the
    // change callback's bool argument is ignored here.
    RecordSet::diff(
        set, next,
        [&](const RecordPtr& r, bool) {
          reported[std::string(r->entityType()) + "/" + std::string(r->entityId())] = "changed";
        },
        [&](const RecordPtr& r) {
          reported[std::string(r->entityType()) + "/" + std::string(r->entityId())] = "removed";
        });
    for (const auto& [key, change] : expectedChanges) {
      // Looks the key up in the old snapshot, which decides whether a removal has anything to
      // report.
      const bool existedBefore =
          set.find(key.substr(0, key.find('/')), key.substr(key.find('/') + 1)) != nullptr;
      if (change == "removed" && !existedBefore) continue;  // created and removed in one edit
      // reported[key] yields an empty string when diff said nothing about the key, so a missed
      // change fails with an empty value.
      EXPECT_EQ(reported[key], change) << key << " in round " << round;
    }
    // The new snapshot becomes the base for the next round's editor and diff.
    set = next;

    for (const char* type : types) {
      std::string expected;
      for (const auto& [key, version] : model) {
        // rfind with position 0 tests whether the key starts with "type/".
        if (key.rfind(std::string(type) + "/", 0) == 0)
          expected += key.substr(key.find('/') + 1) + "@" + std::to_string(version) + " ";
      }
      // ASSERT stops the test at the first mismatch, because every later round builds on this
      // state.
      ASSERT_EQ(ids(set.ofType(type)), expected) << type << " in round " << round;
    }
    ASSERT_EQ(set.size(), model.size());
    // Near the end, empty most of the set so that buckets get compacted.
    if (round == 50) {
      RecordSet::Editor sweep(set);
      std::erase_if(model, [&](const auto& item) {
        // Keeps roughly one item in ten. Every other item is removed from both model and set, and
        // each removal must find its key.
        if (random() % 10 == 0) return false;
        const auto slash = item.first.find('/');
        EXPECT_TRUE(sweep.remove(item.first.substr(0, slash), item.first.substr(slash + 1)));
        return true;
      });
      // The swept set replaces set without a diff check; the next round diffs against it.
      set = sweep.finish();
    }
  }
}

}  // namespace record_set_test
}  // namespace vantrel
