/*
 * Implements SqlConnection on one SQLite file. The constructor tightens the file modes, opens the
 * database and sets WAL with full sync. run() takes a cached prepared statement, binds parameters
 * by their $n names, and steps it, giving each row to the callback through one SqliteRow view.
 * Statements stay prepared until the destructor finalizes them, so each distinct SQL text is
 * compiled once.
 */
#include "storage/sqlite_connection.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <stdexcept>

namespace vantrel::service {
namespace {

class SqliteRow final : public SqlRow {
 public:
  explicit SqliteRow(sqlite3_stmt* statement) : statement_(statement) {}
  bool isNull(int column) const override {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
  }
  int64_t integer(int column) const override { return sqlite3_column_int64(statement_, column); }
  std::string_view text(int column) const override {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    // The text is fetched before its byte count, as SQLite requires. A NULL column gives a null
    // pointer, which becomes an empty view.
    return bytes ? std::string_view(bytes, size_t(sqlite3_column_bytes(statement_, column)))
                 : std::string_view();
  }

 private:
  sqlite3_stmt* statement_;
};

[[noreturn]] void fail(sqlite3* db, std::string_view what) {
  throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// The database holds password and PIN hashes and pupils' records: its files are readable by
// the service's user alone. It is made 0600 before SQLite opens it, and SQLite gives the -wal
// and -shm files it makes the database's mode; files left by an earlier run are tightened.
void restrictToOwner(const std::filesystem::path& file) {
  namespace fs = std::filesystem;
  // Failures here are not reported. Open and permission errors are dropped, so sqlite3_open_v2
  // below is what reports a real problem.
  if (const int made = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); made >= 0)
    ::close(made);
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const fs::path path = file.string() + suffix;
    std::error_code error;
    if (fs::exists(path, error))
      fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write,
                      fs::perm_options::replace, error);
  }
}

}  // namespace

SqliteConnection::SqliteConnection(const std::filesystem::path& file) {
  restrictToOwner(file);
  if (sqlite3_open_v2(file.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    // The handle may be null only when SQLite could not allocate it. Otherwise it exists even on
    // failure and still has to be closed.
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close_v2(db_);
    throw std::runtime_error("cannot open " + file.string() + ": " + message);
  }
  // Waits up to 5 seconds for another connection's lock before the step fails with SQLITE_BUSY and
  // throws.
  sqlite3_busy_timeout(db_, 5000);
  run("PRAGMA journal_mode = WAL", {}, nullptr);
  run("PRAGMA synchronous = FULL", {}, nullptr);
  // A negative size is in KiB: 65536 KiB gives a 64 MiB page cache.
  run("PRAGMA cache_size = -65536", {}, nullptr);
}

SqliteConnection::~SqliteConnection() {
  for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
  sqlite3_close_v2(db_);
}

sqlite3_stmt* SqliteConnection::prepared(std::string_view sql) {
  // std::less<> lets a string_view search the map without building a string. Statements are keyed
  // by their exact text, so texts built at run time each get their own entry.
  auto it = statements_.find(sql);
  if (it != statements_.end()) return it->second;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(db_, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                         nullptr) != SQLITE_OK) {
    fail(db_, "prepare");
  }
  statements_.emplace(std::string(sql), statement);
  return statement;
}

int64_t SqliteConnection::run(std::string_view sql, const SqlParams& params,
                              const std::function<void(const SqlRow&)>& onRow) {
  sqlite3_stmt* statement = prepared(sql);
  // Clearing the bindings resets every parameter to NULL, so a value from the previous run cannot
  // remain.
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  for (size_t i = 0; i < params.size(); ++i) {
    const std::string name = "$" + std::to_string(i + 1);
    // Parameters are found by name, and ones the statement lacks are skipped. With {a, b} and
    // "WHERE x = $2", only b is bound.
    int index = sqlite3_bind_parameter_index(statement, name.c_str());
    if (index == 0) continue;
    const auto& value = params[i];
    if (const auto* number = std::get_if<int64_t>(&value)) {
      sqlite3_bind_int64(statement, index, *number);
    } else if (const auto* text = std::get_if<std::string>(&value)) {
      // SQLITE_STATIC makes SQLite use the caller's bytes without copying them, which works
      // because `params` outlives every step below.
      sqlite3_bind_text(statement, index, text->data(), int(text->size()), SQLITE_STATIC);
    } else {
      sqlite3_bind_null(statement, index);
    }
  }
  SqliteRow row(statement);
  while (true) {
    const int result = sqlite3_step(statement);
    if (result == SQLITE_ROW) {
      if (onRow) onRow(row);
      continue;
    }
    if (result == SQLITE_DONE) break;
    // The reset comes before the throw, so the cached statement is not left mid-run for its next
    // use.
    sqlite3_reset(statement);
    fail(db_, "step");
  }
  sqlite3_reset(statement);
  // Counts rows changed by the most recent INSERT, UPDATE or DELETE on this connection. A SELECT
  // therefore reports the count of an earlier statement.
  return sqlite3_changes64(db_);
}

void SqliteConnection::beginWrite() {
  // IMMEDIATE takes the write lock at once, so writers wait through the busy timeout rather than
  // failing later when a read would upgrade to a write.
  run("BEGIN IMMEDIATE", {}, nullptr);
}
void SqliteConnection::commit() {
  run("COMMIT", {}, nullptr);
}
void SqliteConnection::rollback() {
  // Errors are ignored, for example when no transaction is open.
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace vantrel::service
