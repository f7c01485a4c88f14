#pragma once
// SqlConnection on one SQLite file (WAL, synchronous=FULL). Not thread-safe: the store
// serialises its use.

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "storage/sql.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vantrel::service {

class SqliteConnection final : public SqlConnection {
 public:
  // Opens or creates the file. Throws std::runtime_error when it cannot.
  explicit SqliteConnection(const std::filesystem::path& file);
  ~SqliteConnection() override;

  int64_t run(std::string_view sql, const SqlParams& params,
              const std::function<void(const SqlRow&)>& onRow) override;
  void beginWrite() override;
  void commit() override;
  void rollback() override;

 private:
  sqlite3_stmt* prepared(std::string_view sql);

  sqlite3* db_ = nullptr;
  std::map<std::string, sqlite3_stmt*, std::less<>> statements_;
};

}  // namespace vantrel::service
