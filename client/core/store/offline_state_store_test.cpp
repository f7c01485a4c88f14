/*
 * Exercises OfflineStateStore against real SQLite files in per-test temporary folders. It covers
 * round trips through a reopened store, writes that touch only the changed rows (counted by
 * rowsWrittenByLastWriteForTest), a write made to fail by a trigger installed through a second
 * connection, refusals with user-facing messages, damaged files that must stay byte for byte as
 * they were, migration of older data, and setting a damaged database aside. dump renders a state
 * as one line per record and outbox entry, so expected contents and their order can be compared as
 * plain text. Stores are opened inside scopes so that their connection is closed before the file
 * is reopened, inspected or damaged.
 */
#include "store/offline_state_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "records/merge.h"
#include "store/damaged_file_for_test.h"
#include "store/legacy_migration.h"
#include "store/local_values.h"
#include "support/user_error.h"

namespace vantrel {
namespace offline_state_store_test {

namespace fs = std::filesystem;

// A folder path unique to this process and call. It is removed both on construction, which clears
// leftovers of an earlier run that had the same pid, and on destruction. It is not created here:
// the store creates it, or the test does.
class TempFolder {
 public:
  TempFolder() {
    // The counter is shared by every TempFolder in the process, so successive tests get distinct
    // names; the pid keeps test processes that run at the same time apart.
    static int counter = 0;
    path_ = fs::temp_directory_path() /
            ("vantrel-store-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    fs::remove_all(path_);
  }
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Every record belongs to school-1 and has the same clientUpdatedAt; version defaults to 1, which
// shows as "v1" in dumps.
RecordFields record(const std::string& type, const std::string& id, Json data,
                    int64_t version = 1) {
  RecordFields r;
  r.schoolId = "school-1";
  r.entityType = type;
  r.entityId = id;
  r.version = version;
  r.data = objectText(data);
  r.clientUpdatedAt = "2026-02-01T10:00:00.000Z";
  return r;
}

// Every entry is a student mutation; the tests vary only the mutation id, the entity id and the
// data.
OutboxEntryPtr mutation(const std::string& mutationId, const std::string& id, Json data) {
  OutboxEntry entry;
  entry.mutationId = mutationId;
  entry.entityType = "student";
  entry.entityId = id;
  entry.data = std::move(data);
  entry.clientUpdatedAt = "2026-02-01T10:00:00.000Z";
  return makeEntry(std::move(entry));
}

// One line per record and per outbox entry: what a reader of the store sees.
std::string dump(const OfflineState& state) {
  // The cursor comes first, then records in the set's own order and outbox entries in list order,
  // so any reordering by the store makes the comparison fail.
  std::string text = "cursor=" + std::to_string(state.cursor) + "\n";
  state.records.forEach([&](const RecordPtr& r) {
    text += std::string(r->entityType()) + "/" + std::string(r->entityId()) + " v" +
            std::to_string(r->version()) + " " + std::string(r->data()) +
            (r->isTombstone() ? " deleted" : "") + "\n";
  });
  for (const auto& entry : state.outbox)
    text += "outbox " + entry->mutationId + " " + entry->data.dump() + "\n";
  for (const auto& conflict : state.conflicts) text += "conflict " + conflict.id + "\n";
  for (const auto& failure : state.failures) text += "failure " + failure.mutationId + "\n";
  return text;
}

OfflineState sampleState(const Clock& clock) {
  OfflineState state = newOfflineState("account-1", "school-1", {}, clock);
  state.cursor = 7;
  // The records are deliberately not in id order (c-2, s-1, c-1), so a round trip has to keep list
  // order rather than sort.
  state.records = RecordSet::from({
      makeRecord(record("class", "c-2", {{"name", "CM2"}})),
      makeRecord(record("student", "s-1", {{"fullName", "Adjovi Marc"}})),
      makeRecord(record("class", "c-1", {{"name", "CM1"}})),
  });
  state.outbox = {mutation("m-1", "s-1", {{"fullName", "Adjovi Marc"}})};
  return state;
}

// 2 000 pupils with long names: a file of many pages, some of which a test can damage.
OfflineState stateOfManyPupils(const Clock& clock) {
  OfflineState state = newOfflineState("account-1", "school-1", {}, clock);
  std::vector<RecordPtr> records;
  for (int i = 0; i < 2000; ++i) {
    records.push_back(makeRecord(
        record("student", "s-" + std::to_string(i), {{"fullName", std::string(200, 'x')}})));
  }
  state.records = RecordSet::from(records);
  return state;
}

TEST(OfflineStateStore, RoundTripKeepsEveryFieldAndListOrder) {
  TempFolder folder;
  ManualClockForTest clock(1767225600000);  // 2026-01-01T00:00:00.000Z
  OfflineState state = sampleState(clock);
  state.selectedYearId = "year-1";
  state.lastSyncError = "Service injoignable.";
  state.retryAttempt = 2;
  Conflict conflict;
  conflict.id = "k-1";
  conflict.mutationId = "m-1";
  state.conflicts = {conflict};
  Failure failure;
  failure.mutationId = "m-9";
  failure.code = "permission_denied";
  failure.operation = *mutation("m-9", "s-9", {});
  state.failures = {failure};
  {
    // The store lives only in this scope: while it holds the account's database, a second store
    // could not read it (see RefusesWhatItCannotUse…).
    OfflineStateStore store(folder.path(), clock);
    const OfflineState written = store.write(state);
    EXPECT_EQ(written.savedAt, "2026-01-01T00:00:00.000Z");
  }
  OfflineStateStore reopened(folder.path(), clock);
  const auto read = reopened.read("account-1", "school-1");
  ASSERT_TRUE(read);
  // Comparing the whole serialized states checks every field, including selectedYearId, retry
  // data, conflicts and failures.
  EXPECT_EQ(toJson(*read).dump(), toJson(state).dump());
  // An unknown school and an unknown account both read as nullopt, not as an error.
  EXPECT_EQ(reopened.read("account-1", "school-2"), std::nullopt);
  EXPECT_EQ(reopened.read("account-2", "school-1"), std::nullopt);
}

TEST(OfflineStateStore, SuccessiveChangesKeepOrderAcrossReopen) {
  TempFolder folder;
  SystemClock clock;
  auto store = std::make_unique<OfflineStateStore>(folder.path(), clock);
  // Keeps the stamped state that write returned, so the next write is compared against the
  // snapshot the store has just written.
  OfflineState state = store->write(sampleState(clock));

  // Add c-3, move c-2 to the end (removed, then put again), tombstone s-1, remove c-1;
  // queue and drop outbox entries.
  RecordSet::Editor edit(state.records);
  edit.put(record("class", "c-3", {{"name", "6e"}}));
  edit.remove("class", "c-2");
  edit.put(record("class", "c-2", {{"name", "CM2 A"}}, 2));
  RecordFields tombstone = edit.find("student", "s-1")->fields();
  tombstone.deletedAt = "2026-02-02T00:00:00.000Z";
  edit.put(tombstone);
  edit.remove("class", "c-1");
  state.records = edit.finish();
  // After the merges and the erase, the entity s-2 keeps its first id m-2 but takes m-4's data:
  // the expected text shows "outbox m-2 {"n":4}".
  state.outbox = mergeIntoOutbox(
      state.outbox, {mutation("m-2", "s-2", {{"n", 2}}), mutation("m-3", "s-3", {{"n", 3}})});
  state.outbox.erase(state.outbox.begin());  // m-1 acknowledged
  state.outbox = mergeIntoOutbox(state.outbox, {mutation("m-4", "s-2", {{"n", 4}})});
  state.cursor = 9;
  store->write(state);
  // Destroying the store closes its connection, so the reopened store reads what reached the disk.
  store.reset();

  // c-1 is gone and s-1 is still listed as a tombstone, marked deleted, not dropped.
  const std::string expected =
      "cursor=9\n"
      "class/c-3 v1 {\"name\":\"6e\"}\n"
      "class/c-2 v2 {\"name\":\"CM2 A\"}\n"
      "student/s-1 v1 {\"fullName\":\"Adjovi Marc\"} deleted\n"
      "outbox m-2 {\"n\":4}\n"
      "outbox m-3 {\"n\":3}\n";
  OfflineStateStore reopened(folder.path(), clock);
  EXPECT_EQ(dump(*reopened.read("account-1", "school-1")), expected);
}

TEST(OfflineStateStore, AChangeWritesOnlyTheRowsItTouches) {
  TempFolder folder;
  SystemClock clock;
  OfflineStateStore store(folder.path(), clock);
  OfflineState state = newOfflineState("account-1", "school-1", {}, clock);
  std::vector<RecordPtr> records;
  for (int i = 0; i < 3000; ++i) {
    records.push_back(makeRecord(
        record(i % 3 ? "grade_entry" : "student", "r-" + std::to_string(i), {{"n", i}})));
  }
  state.records = RecordSet::from(records);
  state = store.write(state);
  // 3000 record rows plus the state row; the outbox is empty, so it adds nothing.
  EXPECT_EQ(store.rowsWrittenByLastWriteForTest(), 3001);  // every record and the state row

  RecordSet::Editor edit(state.records);
  edit.put(record("grade_entry", "r-1", {{"n", -1}}, 2));
  state.records = edit.finish();
  state.outbox = mergeIntoOutbox(state.outbox, {mutation("m-1", "r-1", {{"n", -1}})});
  state = store.write(state);
  // One record row, one outbox row and the state row, out of more than 3000 rows stored.
  EXPECT_EQ(store.rowsWrittenByLastWriteForTest(), 3);  // the record, the entry, the state

  state.outbox.clear();
  store.write(state);
  // Clearing the outbox deletes the single entry row; with the state row that makes 2.
  EXPECT_EQ(store.rowsWrittenByLastWriteForTest(), 2);  // the entry removed, the state
}

TEST(OfflineStateStore, FailedWriteKeepsTheStoredStateAndTheNextWriteCarriesItsChanges) {
  TempFolder folder;
  SystemClock clock;
  OfflineStateStore store(folder.path(), clock);
  OfflineState state = store.write(sampleState(clock));
  const std::string before = dump(state);

  // The disk refuses one row: a trigger stands in for a write error of the file system.
  sqlite3* other = nullptr;
  // A separate raw connection to the store's own file, used only to install and later drop the
  // trigger.
  ASSERT_EQ(sqlite3_open(store.databasePath("account-1").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other,
                         "CREATE TRIGGER refuse BEFORE INSERT ON records WHEN "
                         "NEW.entity_id = 'poison' BEGIN SELECT RAISE(ABORT, 'disk'); END",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);

  RecordSet::Editor edit(state.records);
  edit.put(record("class", "c-1", {{"name", "CM1 bis"}}, 2));
  // The trigger aborts this insert, so the whole transaction rolls back, including the c-1 change
  // and cursor 8.
  edit.put(record("class", "poison", {}));
  state.records = edit.finish();
  state.cursor = 8;
  try {
    store.write(state);
    FAIL() << "the write should have failed";
  } catch (const UserError& error) {
    EXPECT_STREQ(error.what(), "Sauvegarde locale impossible.");
  }
  // The stored state is exactly what the last successful write left.
  EXPECT_EQ(dump(*store.read("account-1", "school-1")), before);

  // The in-memory state is written again by the next change, with the earlier one.
  ASSERT_EQ(sqlite3_exec(other, "DROP TRIGGER refuse", nullptr, nullptr, nullptr), SQLITE_OK);
  // The raw connection is closed before the store writes again.
  sqlite3_close(other);
  RecordSet::Editor next(state.records);
  next.put(record("class", "c-9", {{"name", "CE1"}}));
  state.records = next.finish();
  store.write(state);
  // Only c-9 is new compared with the in-memory state, yet the stored state matches it fully: c-1
  // bis, poison and cursor 8 from the failed write are carried too.
  EXPECT_EQ(dump(*store.read("account-1", "school-1")), dump(state));
}

TEST(OfflineStateStore, RefusesWhatItCannotUseWithClearMessages) {
  TempFolder folder;
  SystemClock clock;
  fs::create_directories(folder.path());
  {
    // A regular file where the folder should be, so the constructor cannot create it.
    std::ofstream(folder.path() / "not-a-folder") << "x";
    try {
      OfflineStateStore store(folder.path() / "not-a-folder", clock);
      FAIL();
    } catch (const UserError& error) {
      EXPECT_STREQ(error.what(), "Le stockage hors connexion n’est pas disponible.");
    }
  }
  OfflineStateStore first(folder.path(), clock);
  first.write(sampleState(clock));
  // first still holds the account's database, so second's read fails with the message that
  // errorFor gives for a busy or locked database.
  OfflineStateStore second(folder.path(), clock);
  try {
    second.read("account-1", "school-1");
    FAIL() << "two programs must not share an account's database";
  } catch (const UserError& error) {
    EXPECT_STREQ(error.what(), "Fermez les autres fenêtres Vantrel puis réessayez.");
  }
}

// The whole file read as bytes, used to prove that a read or a set-aside left a damaged file
// unchanged.
std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(OfflineStateStore, DamagedFileGivesAClearErrorAndIsLeftUntouched) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> damage;
  };
  const std::vector<Case> cases = {
      {"header overwritten",
       [](const fs::path& file) {
         // Opened for both reading and writing without truncation, so only the first 23 bytes,
         // part of SQLite's file header, are replaced.
         std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
         out.write("garbage garbage garbage", 23);
       }},
      {"truncated", [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); }},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    TempFolder folder;
    SystemClock clock;
    fs::path file;
    {
      OfflineStateStore store(folder.path(), clock);
      // Two thousand long names make the file long enough that halving it cuts through data pages.
      OfflineState state = stateOfManyPupils(clock);
      store.write(state);
      file = store.databasePath("account-1");
    }
    // The test relies on closing the store to fold the log into the main file, so that the damage
    // applies to a file holding all the data, with no log beside it.
    ASSERT_FALSE(fs::exists(file.string() + "-wal")) << "closing checkpoints the log";
    test.damage(file);
    const std::string damaged = fileBytes(file);
    try {
      OfflineStateStore store(folder.path(), clock);
      store.read("account-1", "school-1");
      FAIL() << "a damaged file must not read as a state";
    } catch (const UserError& error) {
      // errorFor maps SQLITE_CORRUPT and SQLITE_NOTADB to storage_corrupt, with a message that
      // contains "endommagé" and names the file.
      EXPECT_EQ(error.code(), "storage_corrupt");
      EXPECT_NE(std::string(error.what()).find("endommagé"), std::string::npos) << error.what();
    }
    EXPECT_EQ(fileBytes(file), damaged) << "the damaged file was changed";
  }
}

TEST(LegacyMigration, CarriesOlderDataOverAndRemovesItsKeys) {
  TempFolder folder;
  ManualClockForTest clock(1767225600000);
  SessionValues values;
  values.setJson(
      legacySnapshotKey("school-1"),
      Json{{"cursor", -5},
           {"records", Json::array({toJson(Record(record("class", "c-1", {{"name", "CM1"}}))),
                                    Json{{"broken", true}}})}});
  values.setJson(legacyOutboxKey("school-1"), Json::array({toJson(*mutation("m-1", "s-1", {}))}));
  // Conflicts that are not valid JSON are dropped, and their key is still removed.
  values.setText(legacyConflictsKey("school-1"), "{not json");
  values.setText(selectedYearKey("school-1"), "year-1");
  OfflineStateStore store(folder.path(), clock);

  // A school with no older data migrates to nullopt.
  EXPECT_EQ(migrateLegacyState(store, values, "account-1", "school-2", clock), std::nullopt);
  const auto state = migrateLegacyState(store, values, "account-1", "school-1", clock);
  ASSERT_TRUE(state);
  EXPECT_EQ(dump(*store.read("account-1", "school-1")),
            "cursor=0\nclass/c-1 v1 {\"name\":\"CM1\"}\noutbox m-1 {}\n");
  EXPECT_EQ(state->selectedYearId, "year-1");
  EXPECT_EQ(values.getText(legacySnapshotKey("school-1")), std::nullopt);
  EXPECT_EQ(values.getText(legacyOutboxKey("school-1")), std::nullopt);
  EXPECT_EQ(values.getText(legacyConflictsKey("school-1")), std::nullopt);
  // The selected year is carried into the state, and its key is kept rather than removed.
  EXPECT_EQ(values.getText(selectedYearKey("school-1")), "year-1");
}

TEST(LegacyMigration, ReadsTheOlderSnapshotTableFirst) {
  TempFolder folder;
  SystemClock clock;
  OfflineStateStore store(folder.path(), clock);
  // With no school_snapshots table, reading the legacy snapshot gives nullopt instead of raising.
  EXPECT_EQ(store.readLegacySnapshot("account-1", "school-1"), std::nullopt);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(store.databasePath("account-1").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(db,
                   "CREATE TABLE school_snapshots (key TEXT PRIMARY KEY, value TEXT);"
                   "INSERT INTO school_snapshots VALUES ('tembra:vantrel-web:snapshot:school-1',"
                   " '{\"cursor\": 12, \"records\": []}')",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);
  SessionValues values;
  values.setJson(legacySnapshotKey("school-1"), Json{{"cursor", 3}});
  const auto state = migrateLegacyState(store, values, "account-1", "school-1", clock);
  ASSERT_TRUE(state);
  // The table's cursor, 12, wins over the session value, 3.
  EXPECT_EQ(state->cursor, 12);
}

TEST(OfflineStateStore, ADamagedFileIsSetAsideWithTheListOfItsUnsentChanges) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> damage;
    bool readable;
    std::string kinds;  // "kind:count …" of what could be read
  };
  const std::vector<Case> cases = {
      // A page of the records table: the outbox, on pages of its own, still reads.
      {"records page",
       [](const fs::path& file) { overwritePageForTest(file, recordsLeafPageForTest(file)); }, true,
       "student (modification):2 payment.record (commande):1 student (suppression):1 "},
      {"header", [](const fs::path& file) { overwritePageForTest(file, 1); }, false, ""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    TempFolder folder;
    // This instant gives the "20260314-101500" that both set-aside file names carry.
    ManualClockForTest clock(1773483300000);  // 2026-03-14T10:15:00Z
    fs::path file;
    {
      OfflineStateStore store(folder.path(), clock);
      OfflineState state = stateOfManyPupils(clock);
      // Records are written first and the outbox by a second write, which is what the records-page
      // case relies on to find the outbox on other pages.
      store.write(state);
      OutboxEntry removal = *mutation("m-3", "s-3", Json::object());
      removal.operation = "delete";
      OutboxEntry command;
      command.mutationId = "m-4";
      command.commandType = "payment.record";
      command.aggregateId = "pay-1";
      state.outbox = {mutation("m-1", "s-1", {{"fullName", "A"}}),
                      mutation("m-2", "s-2", {{"fullName", "B"}}), makeEntry(removal),
                      makeEntry(command)};
      store.write(state);
      file = store.databasePath("account-1");
    }
    test.damage(file);
    const std::string damaged = fileBytes(file);

    OfflineStateStore store(folder.path(), clock);
    try {
      store.read("account-1", "school-1");
      FAIL() << "a damaged file must not read as a state";
    } catch (const UserError& error) {
      ASSERT_EQ(error.code(), "storage_corrupt");
    }
    // Called after a read has failed on the same store, so setAsideDamaged has to close that
    // store's connection before renaming the file.
    const DamagedCopy copy = store.setAsideDamaged("account-1");
    EXPECT_EQ(copy.keptFile.filename(), "account-account-1-endommage-20260314-101500.sqlite");
    // The kept file is the damaged file itself, not rewritten.
    EXPECT_EQ(fileBytes(copy.keptFile), damaged) << "the kept copy must be the damaged file";
    EXPECT_EQ(copy.changesReadable, test.readable);
    std::string kinds;
    for (const UnsentKindCount& kind : copy.kinds()) {
      kinds += kind.kind + ":" + std::to_string(kind.count) + " ";
    }
    EXPECT_EQ(kinds, test.kinds);
    const std::string report = fileBytesForTest(copy.reportFile);
    EXPECT_EQ(copy.reportFile.filename(), "account-account-1-endommage-20260314-101500.txt");
    // The report names the kept file's full path.
    EXPECT_NE(report.find(copy.keptFile.string()), std::string::npos) << report;
    EXPECT_NE(report.find(test.readable ? "Opérations non envoyées au service : 4"
                                        : "n’ont pas pu être lues"),
              std::string::npos)
        << report;

    // The account starts afresh; the kept copy stays as it was.
    EXPECT_FALSE(store.read("account-1", "school-1").has_value());
    // The next write starts a new database at the old path, while the kept copy stays as it was.
    store.write(newOfflineState("account-1", "school-1", {}, clock));
    EXPECT_TRUE(store.read("account-1", "school-1").has_value());
    EXPECT_EQ(fileBytes(copy.keptFile), damaged);
  }
}

TEST(OfflineStateStore, ASoundFileIsNeverSetAside) {
  TempFolder folder;
  SystemClock clock;
  OfflineStateStore store(folder.path(), clock);
  store.write(sampleState(clock));
  try {
    store.setAsideDamaged("account-1");
    FAIL() << "a sound file must stay where it is";
  } catch (const UserError& error) {
    EXPECT_EQ(error.code(), "storage_not_damaged");
  }
  ASSERT_TRUE(store.read("account-1", "school-1").has_value());
  // 7 is sampleState's cursor, so the refused set-aside left the data readable and unchanged.
  EXPECT_EQ(store.read("account-1", "school-1")->cursor, 7);
  // No file with "endommage" in its name appears, so nothing was renamed or reported.
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    EXPECT_EQ(entry.path().filename().string().find("endommage"), std::string::npos);
  }
}

}  // namespace offline_state_store_test
}  // namespace vantrel
