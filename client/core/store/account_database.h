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

  // Held for the life of this object; released by the system if the process dies.
  class OwnershipLock {
   public:
    explicit OwnershipLock(const std::filesystem::path& file);
    ~OwnershipLock();
    OwnershipLock(const OwnershipLock&) = delete;
    OwnershipLock& operator=(const OwnershipLock&) = delete;

   private:
    int fd_;
  };

  OwnershipLock ownership_;
  sqlite::Database db_;
  std::mutex mutex_;

  std::mutex checkpointMutex_;
  std::condition_variable checkpointWanted_;
  bool checkpointDue_ = false;
  bool stopping_ = false;
  std::thread checkpointer_;
};

}  // namespace vantrel
