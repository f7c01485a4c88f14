/*
 * Wraps SQLite so that each failure becomes a UserError. errorFor picks the message from the
 * primary result code, and falls back to the generic message that Database, Statement and
 * Transaction receive from their caller. Database owns the connection, Statement a prepared
 * statement on it, and Transaction keeps a BEGIN IMMEDIATE open until commit() and rolls it back
 * when destroyed without one.
 */
#include "store/sqlite.h"

namespace vantrel::sqlite {

UserError errorFor(sqlite3* db, int result, const char* generic, const char* genericCode) {
  // Extended result codes keep the primary code in their low 8 bits: SQLITE_BUSY_SNAPSHOT is 517
  // (5 | 2<<8), 517 & 0xff = 5 = SQLITE_BUSY, so it gets the other-window message.
  const int primary = result & 0xff;
  // db may be null when opening failed before a handle existed; the damaged-file message then
  // names an empty file.
  const char* name = db ? sqlite3_db_filename(db, "main") : nullptr;
  const std::string file = name ? name : "";
  switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return UserError(kOtherWindow, "storage_busy");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return UserError("Le fichier de données locales est endommagé (" + file +
                           "). Il n’a pas été modifié : gardez-en une copie et contactez "
                           "l’assistance.",
                       "storage_corrupt");
    case SQLITE_FULL:
      return UserError("Sauvegarde locale impossible : le disque est plein.", "storage_full");
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
      return UserError(kUnavailable, "storage_unavailable");
    default:
      return UserError(generic, genericCode);
  }
}

namespace {

const char* codeFor(const char* generic) {
  // These compare pointers, not text: only the constants themselves match, and any other string,
  // even one with the same words, gets storage_unavailable.
  if (generic == kReadFailed) return "storage_read";
  if (generic == kWriteFailed || generic == kWriteInterrupted) return "storage_write";
  return "storage_unavailable";
}

}  // namespace

Database::Database(const std::filesystem::path& path, bool create) : path_(path) {
  // Without create, a missing file fails as SQLITE_CANTOPEN, giving kUnavailable. NOMUTEX means
  // SQLite does not serialize calls on this connection, so it must not be used from two threads at
  // once.
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) |
                    SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  const int result = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (result != SQLITE_OK) {
    // The error is built before closing because errorFor reads the file name from db_; the handle
    // that sqlite3_open_v2 may return even on failure still has to be closed.
    UserError error = errorFor(db_, result, kInaccessible, "storage_unavailable");
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw error;
  }
  sqlite3_extended_result_codes(db_, 1);
}

Database::~Database() {
  sqlite3_close_v2(db_);
}

void Database::exec(const char* sql, const char* generic) {
  char* message = nullptr;
  const int result = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
  // The message text is not used: the UserError comes only from the result code.
  sqlite3_free(message);
  if (result != SQLITE_OK) throw errorFor(db_, result, generic, codeFor(generic));
}

Statement Database::prepare(std::string_view sql) {
  return Statement(db_, sql);
}

bool Database::tableExists(const char* name) {
  Statement statement(db_, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?");
  statement.bind(1, std::string_view(name));
  // True when the schema lists a table of that name.
  return statement.step(kReadFailed);
}

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  const int result = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                                        SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
  if (result != SQLITE_OK) throw errorFor(db, result, kInaccessible, "storage_unavailable");
}

Statement::~Statement() {
  sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
  // The source's statement is nulled so that its destructor finalizes nothing, leaving the only
  // finalize to this object.
  other.stmt_ = nullptr;
}

Statement& Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the view may end as soon as bind returns.
  sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::bind(int index, int64_t number) {
  sqlite3_bind_int64(stmt_, index, number);
  return *this;
}

Statement& Statement::bind(int index, const std::optional<std::string>& text) {
  if (text) return bind(index, std::string_view(*text));
  sqlite3_bind_null(stmt_, index);
  return *this;
}

bool Statement::step(const char* generic) {
  const int result = sqlite3_step(stmt_);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  const UserError error = errorFor(db_, result, generic, codeFor(generic));
  // Reset so that the statement can be stepped again after the error is thrown.
  sqlite3_reset(stmt_);
  throw error;
}

void Statement::run(const char* generic) {
  while (step(generic)) {
  }
  // Clearing the bindings as well means the next use starts with every parameter NULL.
  reset();
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

Statement& Statement::bind(int index, std::optional<std::string_view> text) {
  if (text) return bind(index, *text);
  sqlite3_bind_null(stmt_, index);
  return *this;
}

std::string_view Statement::view(int column) const {
  // SQLite returns a null pointer for a NULL column, read here as an empty view; text() gives an
  // empty string in the same case.
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return bytes ? std::string_view(bytes, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
               : std::string_view();
}

std::string Statement::text(int column) const {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return bytes ? std::string(bytes, static_cast<size_t>(sqlite3_column_bytes(stmt_, column))) : "";
}

void Statement::assignOptional(int column, std::optional<std::string>& target) const {
  if (isNull(column)) {
    target.reset();
    return;
  }
  if (!target) target.emplace();
  // assign reuses the string's existing buffer when it is large enough.
  target->assign(view(column));
}

std::optional<std::string> Statement::optionalText(int column) const {
  if (isNull(column)) return std::nullopt;
  return text(column);
}

Transaction::Transaction(Database& db) : db_(db) {
  // IMMEDIATE takes the write lock at once, so a database held elsewhere fails here rather than
  // partway through the writes.
  db_.exec("BEGIN IMMEDIATE", kWriteFailed);
}

Transaction::~Transaction() {
  // The result of the rollback is ignored: a destructor cannot raise.
  if (open_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
  // A failing COMMIT raises kWriteInterrupted before open_ is cleared, so the destructor still
  // rolls back.
  db_.exec("COMMIT", kWriteInterrupted);
  open_ = false;
}

}  // namespace vantrel::sqlite
