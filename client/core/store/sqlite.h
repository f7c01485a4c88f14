#pragma once
// A thin RAII layer over SQLite for the local store. Every SQLite failure becomes a
// UserError whose message a secretary can act on; the calling module picks the message for
// the generic case (a failed read, a failed write).

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/user_error.h"

namespace vantrel::sqlite {

// Messages of the local store.
inline constexpr const char* kUnavailable = "Le stockage hors connexion n’est pas disponible.";
inline constexpr const char* kInaccessible = "Stockage hors connexion inaccessible.";
inline constexpr const char* kOtherWindow = "Fermez les autres fenêtres Vantrel puis réessayez.";
inline constexpr const char* kReadFailed = "Lecture locale impossible.";
inline constexpr const char* kWriteFailed = "Sauvegarde locale impossible.";
inline constexpr const char* kWriteInterrupted = "Sauvegarde locale interrompue.";

// The error for a failed SQLite call: a busy or locked database asks to close the other
// windows, a damaged file says so and names it, a full disk says so; anything else gets
// `generic` with the code `genericCode`.
UserError errorFor(sqlite3* db, int result, const char* generic, const char* genericCode);

class Statement;

class Database {
 public:
  // Opens (creating it when `create`) the database file. Raises kUnavailable when the file
  // cannot be opened, the damaged-file error when it is not a database.
  Database(const std::filesystem::path& path, bool create);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs SQL without results; raises errorFor(…, generic) on failure.
  void exec(const char* sql, const char* generic = kWriteFailed);
  Statement prepare(std::string_view sql);
  sqlite3* handle() const { return db_; }
  const std::filesystem::path& path() const { return path_; }
  bool tableExists(const char* name);

 private:
  sqlite3* db_ = nullptr;
  std::filesystem::path path_;
};

class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, const std::string& text) {
    return bind(index, std::string_view(text));
  }
  Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, int64_t number);
  Statement& bind(int index, const std::optional<std::string>& text);  // null when absent
  Statement& bind(int index, std::optional<std::string_view> text);
  // Steps once: true when a row is ready. Raises errorFor(…, generic) on failure.
  bool step(const char* generic);
  // Steps to the end, for statements without rows.
  void run(const char* generic = kWriteFailed);
  void reset();

  int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
  std::string text(int column) const;
  // The column's text, valid until the next step or reset.
  std::string_view view(int column) const;
  std::optional<std::string> optionalText(int column) const;
  // Sets `target` to the column's text, reusing its storage, or resets it on NULL.
  void assignOptional(int column, std::optional<std::string>& target) const;
  bool isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN IMMEDIATE … COMMIT; rolls back when left without commit().
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  void commit();

 private:
  Database& db_;
  bool open_ = true;
};

}  // namespace vantrel::sqlite
