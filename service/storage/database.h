#pragma once
// The service's database: one connection, used by one request at a time, with the schema
// created on open.

#include <filesystem>
#include <memory>
#include <mutex>

#include "storage/sql.h"

namespace vantrel::service {

class Database {
 public:
  // Opens the SQLite file (created when missing) and creates the tables.
  static std::unique_ptr<Database> openSqlite(const std::filesystem::path& file);
  // Connects to a "postgresql://…" address and creates the tables when missing.
  static std::unique_ptr<Database> openPostgres(const std::string& url);

  // `clustered` replaces the /*CLUSTERED*/ mark of the schema (SQLite: "WITHOUT ROWID").
  Database(std::unique_ptr<SqlConnection> connection, const std::string& clustered);

  // Runs `work` with the connection, alone. Thread-safe.
  template <typename Work>
  auto with(Work&& work) {
    std::lock_guard lock(mutex_);
    return work(*connection_);
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<SqlConnection> connection_;
};

}  // namespace vantrel::service
