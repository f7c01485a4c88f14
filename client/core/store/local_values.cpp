/*
 * Keeps small string values by key, as localStorage and sessionStorage do. ValueStore builds JSON
 * reads and writes on each subclass's text methods. LocalValues keeps its values in one SQLite
 * table in the data folder and serialises every call with a mutex. SessionValues keeps them in an
 * in-memory map behind its own mutex. Reads on either class report absence instead of throwing,
 * while writes and removals on LocalValues let storage errors through.
 */
#include "store/local_values.h"

#include "store/data_folder.h"
#include "store/sqlite.h"

namespace vantrel {

std::optional<Json> ValueStore::getJson(const std::string& key) {
  const auto text = getText(key);
  if (!text) return std::nullopt;
  // With exceptions turned off, text that is not valid JSON parses to a discarded value, which
  // then reads as absent.
  Json value = Json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

struct LocalValues::Impl {
  std::mutex mutex;
  sqlite::Database db;
  explicit Impl(const std::filesystem::path& file) : db(file, /*create=*/true) {}
};

LocalValues::LocalValues(const std::filesystem::path& dataFolder) {
  // Raises before any database is opened when the folder cannot be made.
  ensureDataFolder(dataFolder);
  impl_ = std::make_unique<Impl>(dataFolder / "local-values.sqlite");
  // Another connection holding a lock makes calls wait up to 3000 ms before they fail.
  sqlite3_busy_timeout(impl_->db.handle(), 3000);
  impl_->db.exec("PRAGMA journal_mode = WAL", sqlite::kInaccessible);
  impl_->db.exec(
      "PRAGMA synchronous = FULL;"
      "CREATE TABLE IF NOT EXISTS local_values ("
      "  key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID",
      sqlite::kInaccessible);
}

LocalValues::~LocalValues() = default;

std::optional<std::string> LocalValues::getText(const std::string& key) {
  std::lock_guard lock(impl_->mutex);
  try {
    auto statement = impl_->db.prepare("SELECT value FROM local_values WHERE key = ?");
    statement.bind(1, key);
    // No row means the key was never set or was removed. A failing read raises UserError, which
    // the catch below also turns into absent.
    if (!statement.step(sqlite::kReadFailed)) return std::nullopt;
    return statement.text(0);
  } catch (const UserError&) {
    return std::nullopt;
  }
}

void LocalValues::setText(const std::string& key, const std::string& value) {
  std::lock_guard lock(impl_->mutex);
  auto statement = impl_->db.prepare(
      "INSERT INTO local_values (key, value) VALUES (?1, ?2) "
      "ON CONFLICT (key) DO UPDATE SET value = ?2");
  statement.bind(1, key).bind(2, value).run();
}

void LocalValues::remove(const std::string& key) {
  std::lock_guard lock(impl_->mutex);
  auto statement = impl_->db.prepare("DELETE FROM local_values WHERE key = ?");
  statement.bind(1, key).run();
}

std::optional<std::string> SessionValues::getText(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void SessionValues::setText(const std::string& key, const std::string& value) {
  std::lock_guard lock(mutex_);
  values_[key] = value;
}

void SessionValues::remove(const std::string& key) {
  std::lock_guard lock(mutex_);
  values_.erase(key);
}

}  // namespace vantrel
