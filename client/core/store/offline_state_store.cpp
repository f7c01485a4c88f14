/*
 * Keeps every school's offline state in one SQLite database per account. The database is opened on
 * first use and cached with its prepared statements. `read` loads a school's state row, records,
 * outbox, conflicts and failures, then keeps a Baseline of what it saw. `write` compares the new
 * state with that baseline and, in one transaction, writes only the rows that differ. With no
 * baseline for the school it rewrites all of its rows. The accounts mutex guards only the account
 * map, while each database's own mutex guards its statements and baselines for the length of a
 * read or write.
 */
#include "store/offline_state_store.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "store/account_database.h"
#include "store/data_folder.h"
#include "store/sqlite.h"

namespace vantrel {

// What the database holds for one school, as this store last read or wrote it.
struct OfflineStateStore::Baseline {
  RecordSet records;
  struct StoredEntry {
    OutboxEntryPtr entry;
    // The outbox row's position column, which is kept while the entry stays so unchanged rows are
    // not rewritten.
    int64_t position;
  };
  std::vector<StoredEntry> outbox;
  // The highest position given so far: new entries go after it, so positions of removed entries
  // are not reused by the in-step walk.
  int64_t lastPosition = 0;
  std::vector<Conflict> conflicts;
  std::vector<Failure> failures;
};

struct OfflineStateStore::Account {
  std::unique_ptr<AccountDatabase> database;
  // A baseline exists only after a successful read or a committed write of that school.
  std::map<std::string, Baseline> baselines;  // by school
  // Prepared once, by their text; destroyed before the database.
  std::unordered_map<const char*, sqlite::Statement> statements;

  ~Account() { statements.clear(); }

  // Statements are keyed by the address of their text, so each constant maps to one prepared
  // statement. References stay valid as more are added because unordered_map does not move its
  // elements, and write holds several at once.
  sqlite::Statement& statement(const char* sql) {
    auto it = statements.find(sql);
    if (it == statements.end()) it = statements.emplace(sql, database->db().prepare(sql)).first;
    // Reset on every fetch, so a statement left mid-step by an earlier caller starts over.
    it->second.reset();
    return it->second;
  }
};

namespace {

constexpr const char* kSelectState =
    "SELECT cursor, selected_year_id, saved_at, last_synced_at, last_sync_error, retry_attempt, "
    "next_retry_at FROM school_states WHERE school_id = ?";
// NOT INDEXED makes the rowid range a plain table scan. Rowid order is the list order that write
// maintains.
constexpr const char* kSelectRecords =
    "SELECT entity_type, entity_id, version, data, deleted_at, last_mutation_id, client_updated_at "
    "FROM records NOT INDEXED WHERE school_id = ?1 AND rowid >= ?2 AND rowid < ?3 ORDER BY rowid";
constexpr const char* kSelectOutbox =
    "SELECT position, entry FROM outbox WHERE school_id = ? ORDER BY position";
constexpr const char* kSelectConflicts =
    "SELECT conflict FROM conflicts WHERE school_id = ? ORDER BY position";
constexpr const char* kSelectFailures =
    "SELECT failure FROM failures WHERE school_id = ? ORDER BY position";
constexpr const char* kUpsertState =
    "INSERT INTO school_states (school_id, account_id, schema_version, cursor, selected_year_id, "
    "saved_at, last_synced_at, last_sync_error, retry_attempt, next_retry_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10) ON CONFLICT (school_id) DO UPDATE SET "
    "account_id = ?2, schema_version = ?3, cursor = ?4, selected_year_id = ?5, saved_at = ?6, "
    "last_synced_at = ?7, last_sync_error = ?8, retry_attempt = ?9, next_retry_at = ?10";
constexpr const char* kUpsertRecord =
    "INSERT INTO records (school_id, entity_type, entity_id, version, data, deleted_at, "
    "last_mutation_id, client_updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) "
    "ON CONFLICT (school_id, entity_type, entity_id) DO UPDATE SET version = ?4, data = ?5, "
    "deleted_at = ?6, last_mutation_id = ?7, client_updated_at = ?8";
constexpr const char* kDeleteRecord =
    "DELETE FROM records WHERE school_id = ? AND entity_type = ? AND entity_id = ?";
constexpr const char* kDeleteRecords = "DELETE FROM records WHERE school_id = ?";
constexpr const char* kPutOutbox =
    "INSERT OR REPLACE INTO outbox (school_id, position, mutation_id, entry) VALUES (?, ?, ?, ?)";
constexpr const char* kDeleteOutboxEntry =
    "DELETE FROM outbox WHERE school_id = ? AND position = ?";
constexpr const char* kDeleteOutbox = "DELETE FROM outbox WHERE school_id = ?";
constexpr const char* kInsertConflict =
    "INSERT INTO conflicts (school_id, position, conflict) VALUES (?, ?, ?)";
constexpr const char* kDeleteConflicts = "DELETE FROM conflicts WHERE school_id = ?";
constexpr const char* kInsertFailure =
    "INSERT INTO failures (school_id, position, failure) VALUES (?, ?, ?)";
constexpr const char* kDeleteFailures = "DELETE FROM failures WHERE school_id = ?";

using sqlite::kReadFailed;

// Reads the records of a school whose rows lie in [fromRow, toRow), in list order.
std::vector<RecordPtr> readRecordRows(sqlite::Statement& rows, const std::string& schoolId,
                                      int64_t fromRow, int64_t toRow) {
  std::vector<RecordPtr> records;
  RecordFields record;  // reused: its strings keep their capacity from row to row
  record.schoolId = schoolId;
  // The range is half-open: rows fromRow through toRow − 1.
  rows.bind(1, schoolId).bind(2, fromRow).bind(3, toRow);
  while (rows.step(kReadFailed)) {
    record.entityType = rows.view(0);
    record.entityId = rows.view(1);
    record.version = rows.integer(2);
    record.data = rows.view(3);
    rows.assignOptional(4, record.deletedAt);
    rows.assignOptional(5, record.lastMutationId);
    record.clientUpdatedAt = rows.view(6);
    records.push_back(makeRecord(record));
  }
  // Reset so the cached statement can be fetched and run again.
  rows.reset();
  return records;
}

// Reads all the records of a school. A large school is read in two halves at once, the
// second on a connection of its own: building the records costs more than reading them, and
// the machine has a second core.
std::vector<RecordPtr> readRecords(sqlite::Database& db, sqlite::Statement& rows,
                                   const std::string& schoolId) {
  constexpr int64_t kSplitAbove = 50000;
  // The highest rowid of the whole table, all schools included: rows of other schools in the range
  // are filtered out by school_id.
  auto last = db.prepare("SELECT ifnull(max(rowid), 0) FROM records");
  last.step(kReadFailed);
  const int64_t lastRow = last.integer(0);
  // For example, with a highest rowid of 50000 one pass reads [0, 50001). With 120000, `middle` is
  // 60000: this thread reads [0, 60000) and the second reads [60000, 120001).
  if (lastRow <= kSplitAbove) return readRecordRows(rows, schoolId, 0, lastRow + 1);

  const int64_t middle = lastRow / 2;
  std::vector<RecordPtr> secondHalf;
  std::exception_ptr secondFailure;
  // The thread captures locals by reference, so it must be joined before any of them go out of
  // scope, which is why failures are held until after the join.
  std::thread second([&] {
    try {
      // A connection of its own, since this thread cannot share the caller's statements. With
      // create false it does not make a new file.
      sqlite::Database reader(db.path(), /*create=*/false);
      sqlite3_busy_timeout(reader.handle(), 3000);
      reader.exec("PRAGMA cache_size = -2000; PRAGMA mmap_size = 0", kReadFailed);
      auto statement = reader.prepare(kSelectRecords);
      secondHalf = readRecordRows(statement, schoolId, middle, lastRow + 1);
    } catch (...) {
      secondFailure = std::current_exception();
    }
  });
  std::vector<RecordPtr> records;
  std::exception_ptr firstFailure;
  try {
    records = readRecordRows(rows, schoolId, 0, middle);
  } catch (...) {
    firstFailure = std::current_exception();
  }
  second.join();
  // When both halves fail, only the first half's exception is raised.
  if (firstFailure) std::rethrow_exception(firstFailure);
  if (secondFailure) std::rethrow_exception(secondFailure);
  // The second range starts where the first ends, so appending it keeps rowid order.
  records.insert(records.end(), std::make_move_iterator(secondHalf.begin()),
                 std::make_move_iterator(secondHalf.end()));
  return records;
}

Json parseStored(const std::string& text) {
  Json json = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  // Unparsable stored JSON is reported as a read failure, not returned as a discarded value.
  if (json.is_discarded()) throw UserError(kReadFailed, "storage_read");
  return json;
}

}  // namespace

OfflineStateStore::OfflineStateStore(std::filesystem::path dataFolder, const Clock& clock)
    : folder_(std::move(dataFolder)), clock_(clock) {
  ensureDataFolder(folder_);
}

OfflineStateStore::~OfflineStateStore() = default;

std::filesystem::path OfflineStateStore::databasePath(const std::string& accountId) const {
  return folder_ / (accountFileStem(accountId) + ".sqlite");
}

OfflineStateStore::Account& OfflineStateStore::account(const std::string& accountId) {
  std::lock_guard lock(accountsMutex_);
  // `operator[]` inserts an empty slot, which the catch removes again when opening fails. The
  // accounts mutex is held while the database opens.
  auto& slot = accounts_[accountId];
  if (!slot) {
    // A failed open is not kept: the next call tries again (the user may have closed the
    // other window or freed the disk).
    auto account = std::make_unique<Account>();
    try {
      account->database = std::make_unique<AccountDatabase>(databasePath(accountId));
    } catch (...) {
      accounts_.erase(accountId);
      throw;
    }
    slot = std::move(account);
  }
  return *slot;
}

DamagedCopy OfflineStateStore::setAsideDamaged(const std::string& accountId) {
  namespace fs = std::filesystem;
  const fs::path file = databasePath(accountId);
  if (!fs::exists(file) || !isDamagedDatabase(file)) {
    // A missing file and a healthy one are refused alike.
    throw UserError(kNotDamaged, "storage_not_damaged");
  }
  {
    std::lock_guard lock(accountsMutex_);
    accounts_.erase(accountId);  // closes this store's connection and lets go of the file
  }
  // Held until the function returns, across the renames and the report.
  const AccountFileLock claim(file);

  const std::string setAsideAt = isoNow(clock_);
  std::string stamp;  // "20260314-101500" from "2026-03-14T10:15:00.000Z"
  // The first 19 characters drop the fraction and zone, and the date and time are joined by '-'.
  for (char c : setAsideAt.substr(0, 19)) {
    if (c == 'T')
      stamp += '-';
    else if (c != '-' && c != ':')
      stamp += c;
  }
  const std::string base = accountFileStem(accountId) + "-endommage-" + stamp;
  fs::path kept = folder_ / (base + ".sqlite");
  // When the name is taken by a database or its WAL file, the suffixes -2, -3, … are tried in
  // turn. For example, if base.sqlite exists, the next name tried is base-2.sqlite.
  for (int n = 2; fs::exists(kept) || fs::exists(kept.string() + "-wal"); ++n) {
    kept = folder_ / (base + "-" + std::to_string(n) + ".sqlite");
  }
  try {
    // The WAL and shared-memory files move with the main file under the same new name. Companions
    // that do not exist are skipped.
    for (const char* suffix : {"-wal", "-shm", ""}) {
      const fs::path from = file.string() + suffix;
      if (fs::exists(from)) fs::rename(from, kept.string() + suffix);
    }
  } catch (const fs::filesystem_error&) {
    throw UserError("Le fichier de données locales endommagé n’a pas pu être mis de côté.",
                    "storage_unavailable");
  }

  // Unsent changes are read from the kept copy at its new name.
  DamagedCopy copy = readUnsentChanges(kept);
  copy.keptFile = kept;
  fs::path report = kept;
  report.replace_extension(".txt");
  std::ofstream out(report, std::ios::binary | std::ios::trunc);
  out << unsentChangesReport(copy, setAsideAt);
  out.close();
  // The report path is set only when the file was written. A failed report raises nothing.
  if (out) copy.reportFile = report;
  return copy;
}

std::optional<OfflineState> OfflineStateStore::read(const std::string& accountId,
                                                    const std::string& schoolId) {
  Account& account = this->account(accountId);
  // Held for the whole read, so no write of the same account runs between its queries.
  std::lock_guard lock(account.database->mutex());
  OfflineState state;
  state.accountId = accountId;
  state.schoolId = schoolId;
  Baseline baseline;
  try {
    auto& row = account.statement(kSelectState).bind(1, schoolId);
    // No state row means the school has nothing stored, and any earlier baseline of the school is
    // left as it was.
    if (!row.step(kReadFailed)) {
      row.reset();
      return std::nullopt;
    }
    state.cursor = row.integer(0);
    state.selectedYearId = row.optionalText(1);
    state.savedAt = row.text(2);
    state.lastSyncedAt = row.optionalText(3);
    state.lastSyncError = row.optionalText(4);
    state.retryAttempt = static_cast<int>(row.integer(5));
    state.nextRetryAt = row.optionalText(6);
    row.reset();

    // Reading a school streams every page once: a small cache is enough and spares memory.
    // Changes then reuse the same index and interior pages again and again: a large cache
    // spares them a read from the file each time.
    auto& db = account.database->db();
    db.exec("PRAGMA cache_size = -2000", kReadFailed);
    const auto records = readRecords(db, account.statement(kSelectRecords), schoolId);
    db.exec("PRAGMA cache_size = -65536", kReadFailed);
    state.records = RecordSet::from(records);

    auto& outbox = account.statement(kSelectOutbox).bind(1, schoolId);
    while (outbox.step(kReadFailed)) {
      auto entry = makeEntry(outboxEntryFromJson(parseStored(outbox.text(1))));
      baseline.outbox.push_back({entry, outbox.integer(0)});
      // Rows come in ascending position, so the last one seen is the highest.
      baseline.lastPosition = outbox.integer(0);
      state.outbox.push_back(std::move(entry));
    }
    outbox.reset();
    auto& conflicts = account.statement(kSelectConflicts).bind(1, schoolId);
    while (conflicts.step(kReadFailed)) {
      state.conflicts.push_back(conflictFromJson(parseStored(conflicts.text(0))));
    }
    conflicts.reset();
    auto& failures = account.statement(kSelectFailures).bind(1, schoolId);
    while (failures.step(kReadFailed)) {
      state.failures.push_back(failureFromJson(parseStored(failures.text(0))));
    }
    failures.reset();
  } catch (const UserError& error) {
    // A stored record that cannot be built is reported as a read failure. Every other UserError
    // passes through unchanged.
    if (error.code() == "invalid_record") throw UserError(kReadFailed, "storage_read");
    throw;
  }
  // The baseline is recorded only after every table was read, so a failed read keeps the previous
  // one.
  baseline.records = state.records;
  baseline.conflicts = state.conflicts;
  baseline.failures = state.failures;
  account.baselines[schoolId] = std::move(baseline);
  return state;
}

namespace {

void putRecord(sqlite::Statement& statement, const std::string& schoolId, const Record& record) {
  statement.bind(1, schoolId)
      .bind(2, record.entityType())
      .bind(3, record.entityId())
      .bind(4, record.version())
      .bind(5, record.data())
      .bind(6, record.deletedAt())
      .bind(7, record.lastMutationId())
      .bind(8, record.clientUpdatedAt())
      .run();
}

}  // namespace

// The row operations of one school's outbox.
struct OfflineStateStore::OutboxRows {
  std::function<void(const OutboxEntryPtr&, int64_t position)> put;
  std::function<void(int64_t position)> remove;
  std::function<void()> clear;
};

// Writes the outbox rows that differ from the baseline and fills `after.outbox`.
void OfflineStateStore::writeOutbox(const OutboxRows& rows, const Outbox& outbox,
                                    const Baseline* before, Baseline& after) {
  auto store = [&](const OutboxEntryPtr& entry, int64_t position) {
    rows.put(entry, position);
    after.outbox.push_back({entry, position});
  };
  auto keepOrStore = [&](const OutboxEntryPtr& entry, const Baseline::StoredEntry& stored) {
    // Same pointer or equal value leaves the stored row untouched, and only a changed entry is put
    // again at its old position.
    if (entry == stored.entry || *entry == *stored.entry) {
      after.outbox.push_back({entry, stored.position});
    } else {
      store(entry, stored.position);
    }
  };
  // Works at any point, even after some rows were already put, because it deletes every outbox row
  // of the school and empties `after.outbox` first. Positions restart at 1, so three entries get
  // 1, 2 and 3.
  auto rewrite = [&] {
    after.outbox.clear();
    rows.clear();
    int64_t position = 0;
    for (const auto& entry : outbox) store(entry, ++position);
    after.lastPosition = position;
  };
  if (!before) return rewrite();

  // The usual cases, walked in step without hashing the whole outbox: the stored entries
  // in their order, some removed (sent and answered) or replaced in place, then new ones.
  after.outbox.reserve(outbox.size());
  int64_t last = before->lastPosition;
  {
    auto same = [](const OutboxEntryPtr& entry, const Baseline::StoredEntry& stored) {
      return entry == stored.entry || entry->mutationId == stored.entry->mutationId;
    };
    size_t i = 0;
    std::vector<const Baseline::StoredEntry*> removed;
    // Each stored entry is matched against the next new entry or counted as removed. Take stored
    // A@1, B@2, C@3 and a new outbox A, C, D: A matches, B does not match C and is removed, C
    // matches, leaving i = 2.
    for (const auto& stored : before->outbox) {
      if (i < outbox.size() && same(outbox[i], stored)) {
        ++i;
      } else {
        removed.push_back(&stored);
      }
    }
    // The walk is right unless an entry it took for removed is still there (moved, or
    // followed by an entry that replaced another's identifier in place).
    std::unordered_set<std::string_view> removedIds;
    for (const auto* stored : removed) removedIds.insert(stored->entry->mutationId);
    // In that example D is not among the removed ids, so the walk stands: A@1 and C@3 stay, row 2
    // is deleted, and D is put at 4. For stored A, B and a new outbox B, A, A is taken as removed
    // yet still appears, so the walk is dropped.
    const bool inStep = std::none_of(outbox.begin() + i, outbox.end(), [&](const auto& entry) {
      return removedIds.count(entry->mutationId) > 0;
    });
    if (inStep) {
      size_t k = 0;
      for (const auto& stored : before->outbox) {
        // Repeats the first pass's matching to pair each kept entry with its stored row.
        if (k < i && same(outbox[k], stored)) {
          keepOrStore(outbox[k++], stored);
        }
      }
      for (const auto* stored : removed) rows.remove(stored->position);
      for (; k < outbox.size(); ++k) store(outbox[k], ++last);
      after.lastPosition = last;
      return;
    }
    // Nothing was written during the walk, so emptying `after.outbox` is all the fallback needs.
    after.outbox.clear();
  }

  // Otherwise match by mutation id: kept entries must still be in stored order, new ones
  // go last; anything else (or an id present twice) rewrites the school's outbox.
  std::unordered_map<std::string_view, const Baseline::StoredEntry*> stored;
  for (const auto& item : before->outbox) {
    // Two stored entries with one mutation id cannot be matched by id.
    if (!stored.emplace(item.entry->mutationId, &item).second) return rewrite();
  }
  std::unordered_map<std::string_view, bool> present;
  int64_t previous = 0;
  for (const auto& entry : outbox) {
    if (!present.emplace(entry->mutationId, true).second) return rewrite();
    auto old = stored.find(entry->mutationId);
    if (old == stored.end()) {
      store(entry, ++last);
      previous = last;
      continue;
    }
    // A kept entry must have a higher position than the kept entry before it. For B, A above, A's
    // position 1 follows B's 2, so the outbox is rewritten.
    if (old->second->position <= previous) return rewrite();
    previous = old->second->position;
    keepOrStore(entry, *old->second);
  }
  for (const auto& item : before->outbox) {
    // Stored entries missing from the new outbox lose their rows.
    if (!present.count(item.entry->mutationId)) rows.remove(item.position);
  }
  after.lastPosition = last;
}

OfflineState OfflineStateStore::write(OfflineState state) {
  state.schemaVersion = kOfflineStateSchemaVersion;
  // The returned state carries the schema version and time written.
  state.savedAt = isoNow(clock_);
  const std::string& school = state.schoolId;

  Account& account = this->account(state.accountId);
  std::lock_guard lock(account.database->mutex());
  auto known = account.baselines.find(school);
  // With no baseline, every row of the school is written anew.
  const Baseline* before = known == account.baselines.end() ? nullptr : &known->second;
  Baseline after;

  sqlite3* handle = account.database->db().handle();
  // Taken before the transaction so `lastWriteRows_` counts only the rows this write changes.
  const int64_t changesBefore = sqlite3_total_changes64(handle);
  sqlite::Transaction transaction(account.database->db());

  // Records: the rows of what changed, or every row when nothing is known of the school.
  auto& upsert = account.statement(kUpsertRecord);
  if (before) {
    auto& remove = account.statement(kDeleteRecord);
    // Rows keep their place while their record keeps its place in the list; a record new to
    // the list, or moved to its end, gets a new row at the end, in list order.
    std::vector<const Record*> replaced;
    RecordSet::diff(
        before->records, state.records,
        [&](const RecordPtr& record, bool inPlace) {
          // Rows updated in place are gathered and written below in index order.
          if (inPlace) {
            replaced.push_back(record.get());
            return;
          }
          // A moved record's old row is deleted first, so the upsert inserts a new row with a new,
          // last rowid. An upsert alone would update the old row and keep its place.
          if (before->records.find(record->entityType(), record->entityId())) {
            remove.bind(1, school).bind(2, record->entityType()).bind(3, record->entityId()).run();
          }
          putRecord(upsert, school, *record);
        },
        [&](const RecordPtr& record) {
          remove.bind(1, school).bind(2, record->entityType()).bind(3, record->entityId()).run();
        });
    // In index order, so that the lookups of a large batch walk the index once.
    std::sort(replaced.begin(), replaced.end(), [](const Record* a, const Record* b) {
      return std::pair(a->entityType(), a->entityId()) < std::pair(b->entityType(), b->entityId());
    });
    for (const Record* record : replaced) putRecord(upsert, school, *record);
  } else {
    // All of the school's rows are deleted first, then reinserted in list order, so rowid order
    // matches the list.
    account.statement(kDeleteRecords).bind(1, school).run();
    state.records.forEach([&](const RecordPtr& record) { putRecord(upsert, school, *record); });
  }
  after.records = state.records;

  // Outbox: entries keep their position while they stay; new ones go after the last.
  auto& putEntry = account.statement(kPutOutbox);
  auto& removeEntry = account.statement(kDeleteOutboxEntry);
  OutboxRows rows{[&](const OutboxEntryPtr& entry, int64_t position) {
                    putEntry.bind(1, school)
                        .bind(2, position)
                        .bind(3, entry->mutationId)
                        .bind(4, toJson(*entry).dump())
                        .run();
                  },
                  [&](int64_t position) { removeEntry.bind(1, school).bind(2, position).run(); },
                  [&] { account.statement(kDeleteOutbox).bind(1, school).run(); }};
  // Positions are assigned as the outbox rows are written.
  writeOutbox(rows, state.outbox, before, after);

  // Conflicts and failures are short lists: rewritten whole when they changed.
  if (!before || before->conflicts != state.conflicts) {
    account.statement(kDeleteConflicts).bind(1, school).run();
    auto& insert = account.statement(kInsertConflict);
    int64_t position = 0;
    for (const auto& conflict : state.conflicts) {
      insert.bind(1, school).bind(2, ++position).bind(3, toJson(conflict).dump()).run();
    }
  }
  if (!before || before->failures != state.failures) {
    account.statement(kDeleteFailures).bind(1, school).run();
    auto& insert = account.statement(kInsertFailure);
    int64_t position = 0;
    for (const auto& failure : state.failures) {
      insert.bind(1, school).bind(2, ++position).bind(3, toJson(failure).dump()).run();
    }
  }
  after.conflicts = state.conflicts;
  after.failures = state.failures;

  // The state row is written on every call, changed or not.
  account.statement(kUpsertState)
      .bind(1, school)
      .bind(2, state.accountId)
      .bind(3, int64_t{state.schemaVersion})
      .bind(4, state.cursor)
      .bind(5, state.selectedYearId)
      .bind(6, state.savedAt)
      .bind(7, state.lastSyncedAt)
      .bind(8, state.lastSyncError)
      .bind(9, int64_t{state.retryAttempt})
      .bind(10, state.nextRetryAt)
      .run();

  // The baseline is replaced only after the commit, so a step that throws earlier leaves the old
  // baseline for the next write to compare against.
  transaction.commit();
  // The difference in SQLite's change counter is the number of rows this write inserted, updated
  // or deleted.
  lastWriteRows_ = sqlite3_total_changes64(handle) - changesBefore;
  account.baselines[school] = std::move(after);
  return state;
}

std::optional<Json> OfflineStateStore::readLegacySnapshot(const std::string& accountId,
                                                          const std::string& schoolId) {
  static constexpr const char* kLegacyFailed = "Lecture de l’ancien cache impossible.";
  Account& account = this->account(accountId);
  std::lock_guard lock(account.database->mutex());
  try {
    // A database with no old table has nothing to migrate.
    if (!account.database->db().tableExists("school_snapshots")) return std::nullopt;
    auto statement =
        account.database->db().prepare("SELECT value FROM school_snapshots WHERE key = ?");
    statement.bind(1, "tembra:vantrel-web:snapshot:" + schoolId);
    if (!statement.step(kLegacyFailed)) return std::nullopt;
    // Text that is not valid JSON parses to a discarded value, which is not an object, so it too
    // reads as absent.
    Json snapshot = Json::parse(statement.text(0), nullptr, /*allow_exceptions=*/false);
    if (!snapshot.is_object()) return std::nullopt;
    return snapshot;
  } catch (const UserError& error) {
    // Corruption keeps its own code, and every other failure becomes `storage_legacy_read`.
    if (error.code() == "storage_corrupt") throw;
    throw UserError(kLegacyFailed, "storage_legacy_read");
  }
}

}  // namespace vantrel
