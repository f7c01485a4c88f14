#pragma once
// The SQLite database of one account on this device: its schema, its write discipline and
// the background checkpoints that keep WAL checkpoints off the commit path.
//
// Commits are durable when they return (WAL, synchronous=FULL). Automatic checkpoints are
// off; a thread of our own copies the WAL back into the database once it has grown, on its
// own connection, so that no change ever waits for a checkpoint.
//
// One process at a time owns an account's database (a lock file beside it); a second one
// is told to close the other windows. This is what lets the store write only what changed
// since its own last write.

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "store/sqlite.h"

namespace vantrel {

// The claim of one process on an account's database: an exclusive lock on "<file>.lock",
// held for the life of this object and released by the system if the process dies. Raises
// UserError(kOtherWindow, "storage_busy") when another process holds it.
class AccountFileLock {
 public:
  explicit AccountFileLock(const std::filesystem::path& file);
  ~AccountFileLock();
  AccountFileLock(const AccountFileLock&) = delete;
  AccountFileLock& operator=(const AccountFileLock&) = delete;

 private:
  int fd_;
};

class AccountDatabase {
 public:
  // Opens or creates the database file. Raises the store's UserErrors (unavailable, other
  // window, damaged file).
  explicit AccountDatabase(const std::filesystem::path& file);
  ~AccountDatabase();

  sqlite::Database& db() { return db_; }
  // Held by every reader and writer of this database.
  std::mutex& mutex() { return mutex_; }

 private:
  static int onWalCommit(void* self, sqlite3* db, const char* name, int pages);
  void checkpointLoop();

  AccountFileLock ownership_;
  sqlite::Database db_;
  std::mutex mutex_;

  std::mutex checkpointMutex_;
  std::condition_variable checkpointWanted_;
  bool checkpointDue_ = false;
  bool stopping_ = false;
  std::thread checkpointer_;
};

}  // namespace vantrel
