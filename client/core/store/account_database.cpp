#include "store/account_database.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vantrel {
namespace {

// WAL size, in pages, past which the background thread checkpoints (~4 MB).
constexpr int kCheckpointPages = 1000;
// WAL size past which, once a checkpoint has caught up, the log is restarted. A passive
// checkpoint never waits for writers, so under steady writes the log would otherwise grow
// without end; the restart briefly holds writers back while it copies the last few pages.
constexpr int kRestartPages = 4000;

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS school_states (
  school_id TEXT PRIMARY KEY,
  account_id TEXT NOT NULL,
  schema_version INTEGER NOT NULL,
  cursor INTEGER NOT NULL,
  selected_year_id TEXT,
  saved_at TEXT NOT NULL,
  last_synced_at TEXT,
  last_sync_error TEXT,
  retry_attempt INTEGER NOT NULL,
  next_retry_at TEXT
) WITHOUT ROWID;
-- rowid is the list order: opening a school scans the table in rowid order, without index.
CREATE TABLE IF NOT EXISTS records (
  school_id TEXT NOT NULL,
  entity_type TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  version INTEGER NOT NULL,
  data TEXT NOT NULL,
  deleted_at TEXT,
  last_mutation_id TEXT,
  client_updated_at TEXT NOT NULL,
  UNIQUE (school_id, entity_type, entity_id)
);
CREATE TABLE IF NOT EXISTS outbox (
  school_id TEXT NOT NULL,
  position INTEGER NOT NULL,
  mutation_id TEXT NOT NULL,
  entry TEXT NOT NULL,
  PRIMARY KEY (school_id, position)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS conflicts (
  school_id TEXT NOT NULL,
  position INTEGER NOT NULL,
  conflict TEXT NOT NULL,
  PRIMARY KEY (school_id, position)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS failures (
  school_id TEXT NOT NULL,
  position INTEGER NOT NULL,
  failure TEXT NOT NULL,
  PRIMARY KEY (school_id, position)
) WITHOUT ROWID;
)sql";

}  // namespace

AccountFileLock::AccountFileLock(const std::filesystem::path& file) {
  const std::string lockPath = file.string() + ".lock";
  fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) throw UserError(sqlite::kUnavailable, "storage_unavailable");
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd_);
    throw UserError(sqlite::kOtherWindow, "storage_busy");
  }
}

AccountFileLock::~AccountFileLock() {
  ::close(fd_);
}

AccountDatabase::AccountDatabase(const std::filesystem::path& file)
    : ownership_(file), db_(file, /*create=*/true) {
  sqlite3_busy_timeout(db_.handle(), 3000);
  db_.exec("PRAGMA journal_mode = WAL", sqlite::kInaccessible);
  db_.exec(
      "PRAGMA synchronous = FULL; PRAGMA wal_autocheckpoint = 0;"
      // No memory mapping: the file's pages would count in the program's resident memory.
      "PRAGMA cache_size = -65536; PRAGMA mmap_size = 0;"
      "PRAGMA journal_size_limit = 67108864",
      sqlite::kInaccessible);
  db_.exec(kSchema, sqlite::kInaccessible);
  sqlite3_wal_hook(db_.handle(), &AccountDatabase::onWalCommit, this);
  checkpointer_ = std::thread([this] { checkpointLoop(); });
}

AccountDatabase::~AccountDatabase() {
  {
    std::lock_guard lock(checkpointMutex_);
    stopping_ = true;
  }
  checkpointWanted_.notify_one();
  checkpointer_.join();
}

int AccountDatabase::onWalCommit(void* self, sqlite3*, const char*, int pages) {
  if (pages >= kCheckpointPages) {
    auto* database = static_cast<AccountDatabase*>(self);
    {
      std::lock_guard lock(database->checkpointMutex_);
      database->checkpointDue_ = true;
    }
    database->checkpointWanted_.notify_one();
  }
  return SQLITE_OK;
}

void AccountDatabase::checkpointLoop() {
  sqlite3* connection = nullptr;
  if (sqlite3_open_v2(db_.path().c_str(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    sqlite3_close_v2(connection);
    return;  // checkpoints then happen when the main connection closes
  }
  sqlite3_exec(connection, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
  sqlite3_busy_timeout(connection, 50);
  std::unique_lock lock(checkpointMutex_);
  while (true) {
    checkpointWanted_.wait(lock, [this] { return checkpointDue_ || stopping_; });
    if (stopping_) break;
    checkpointDue_ = false;
    lock.unlock();
    // PASSIVE: copies what it can without blocking writers or readers.
    int logPages = 0, copiedPages = 0;
    sqlite3_wal_checkpoint_v2(connection, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages,
                              &copiedPages);
    if (logPages > kRestartPages && logPages - copiedPages < kCheckpointPages) {
      sqlite3_wal_checkpoint_v2(connection, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    }
    lock.lock();
  }
  sqlite3_close_v2(connection);
}

}  // namespace vantrel
