#pragma once
// Keeps each (account, school) offline state on disk, in the account's SQLite database, as
// rows: records, outbox, conflicts, failures and one state row.
//
// write() takes a whole state, as callers think of it, but writes only the rows that differ
// from what this store last read or wrote for that key — found by comparing record
// snapshots, which share everything that did not change — in one transaction. A change to
// one record of a large school therefore writes a handful of rows, not the school.
//
// Thread-safe. Writes of one account are applied one at a time, each durable when write()
// returns; a failed write leaves the stored state as it was and the next write carries its
// changes too.

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "records/offline_state.h"
#include "store/damaged_copy.h"
#include "support/clock.h"
#include "support/json.h"

namespace vantrel {

class AccountDatabase;

class OfflineStateStore {
 public:
  // Raises UserError("Le stockage hors connexion n’est pas disponible.") when the folder
  // cannot be created.
  OfflineStateStore(std::filesystem::path dataFolder, const Clock& clock);
  ~OfflineStateStore();

  // The stored state, or nullopt. Raises "Lecture locale impossible." (or the damaged-file,
  // other-window or unavailable errors).
  std::optional<OfflineState> read(const std::string& accountId, const std::string& schoolId);

  // Stores the state stamped with schemaVersion 2 and savedAt now, and returns it stamped
  // (pass it with std::move to spare a copy). Raises "Sauvegarde locale impossible." (or a
  // more precise error) with the stored state unchanged.
  OfflineState write(OfflineState state);

  // A school snapshot kept by an older version of the program in the account's
  // `school_snapshots` table, or nullopt (also when there is no such table). Raises
  // "Lecture de l’ancien cache impossible." when the table cannot be read.
  std::optional<Json> readLegacySnapshot(const std::string& accountId, const std::string& schoolId);

  std::filesystem::path databasePath(const std::string& accountId) const;

  // Sets the account's damaged database aside, so that its schools can be opened afresh from
  // the service: checks that the file is damaged (isDamagedDatabase; a sound file is left
  // alone: UserError "storage_not_damaged"), closes this store's connection to it, renames it
  // beside itself as "<name>-endommage-<UTC time>.sqlite" (its -wal and -shm first, so that
  // no log is ever left beside a new database), reads its unsent changes read-only and
  // writes their list next to it ("….txt"). Nothing is deleted. The next read or write of
  // the account starts a new database.
  // The caller makes sure that nothing else uses the account meanwhile (no school open).
  // Raises the store's UserErrors (another window holds the file, unavailable folder).
  DamagedCopy setAsideDamaged(const std::string& accountId);

  // Rows inserted, updated or deleted by the last successful write.
  int64_t rowsWrittenByLastWriteForTest() const { return lastWriteRows_; }

 private:
  struct Baseline;
  struct Account;
  struct OutboxRows;

  Account& account(const std::string& accountId);
  static void writeOutbox(const OutboxRows& rows, const Outbox& outbox, const Baseline* before,
                          Baseline& after);

  std::filesystem::path folder_;
  const Clock& clock_;
  std::mutex accountsMutex_;
  std::map<std::string, std::unique_ptr<Account>> accounts_;
  std::atomic<int64_t> lastWriteRows_{0};
};

}  // namespace vantrel
