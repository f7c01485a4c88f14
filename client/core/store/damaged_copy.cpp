/*
 * Inspects a possibly damaged account database through a read-only connection, and turns what can
 * still be read of its outbox into a French report for the user. isDamagedDatabase decides whether
 * the file is damaged. readUnsentChanges collects outbox entries in school and queue order,
 * stopping at the first entry or row that fails. unsentChangesReport formats the resulting
 * DamagedCopy and uses kinds() for the totals per kind. Only SQLite's corrupt and not-a-database
 * codes count as damage; any other failure of the check raises an error built by sqlite::errorFor.
 */
#include "store/damaged_copy.h"

#include <algorithm>
#include <map>

#include "records/outbox.h"
#include "store/sqlite.h"
#include "support/json.h"
#include "support/user_error.h"

namespace vantrel {
namespace {

// The message of the error raised when the check itself cannot run, as opposed to when it finds
// damage.
constexpr const char* kCheckFailed = "Vérification du fichier de données locales impossible.";

// A connection that can only read: it never writes the file, never checkpoints its log.
struct ReadOnlyConnection {
  explicit ReadOnlyConnection(const std::filesystem::path& file) {
    result =
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    // The busy timeout is set only after a successful open. The handle can be non-null even after
    // a failed open, so the destructor closes it in every case.
    if (result == SQLITE_OK) sqlite3_busy_timeout(db, 3000);
  }
  ~ReadOnlyConnection() { sqlite3_close_v2(db); }
  ReadOnlyConnection(const ReadOnlyConnection&) = delete;
  ReadOnlyConnection& operator=(const ReadOnlyConnection&) = delete;

  sqlite3* db = nullptr;
  int result = SQLITE_OK;
};

bool isDamageCode(int result) {
  // Extended result codes carry the primary code in their low byte, so an extended corruption code
  // still matches SQLITE_CORRUPT.
  const int primary = result & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// The kind of change an entry makes, as the user's list shows it.
std::string unsentKind(const OutboxEntry& entry) {
  // Commands are named by their command type; other entries are named by entity type and by
  // whether they delete.
  if (entry.isCommand()) return *entry.commandType + " (commande)";
  return entry.entityType + (entry.isDelete() ? " (suppression)" : " (modification)");
}

}  // namespace

std::vector<UnsentKindCount> DamagedCopy::kinds() const {
  // std::map orders the kinds by name. The stable sort below then orders them by count, highest
  // first, and keeps the name order among ties: counts {a:1, b:3, c:1} give b 3, a 1, c 1.
  std::map<std::string, int64_t> counts;
  for (const UnsentChange& change : unsent) ++counts[change.kind];
  std::vector<UnsentKindCount> kinds;
  for (const auto& [kind, count] : counts) kinds.push_back({kind, count});
  std::stable_sort(kinds.begin(), kinds.end(),
                   [](const auto& a, const auto& b) { return a.count > b.count; });
  return kinds;
}

bool isDamagedDatabase(const std::filesystem::path& file) {
  ReadOnlyConnection connection(file);
  // A failed open counts as damage only for a corrupt or not-a-database code; any other failure
  // raises.
  if (connection.result != SQLITE_OK) {
    if (isDamageCode(connection.result)) return true;
    throw sqlite::errorFor(connection.db, connection.result, kCheckFailed, "storage_unavailable");
  }
  sqlite3_stmt* check = nullptr;
  int result = sqlite3_prepare_v2(connection.db, "PRAGMA quick_check", -1, &check, nullptr);
  bool damaged = false;
  if (result == SQLITE_OK) {
    result = sqlite3_step(check);
    // quick_check answers a single row "ok" when it finds nothing. Only the first row is read, and
    // any other text, or a null, counts as damage. result is reset so that the row is not taken
    // for an error below.
    if (result == SQLITE_ROW) {
      const auto* first = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
      damaged = !first || std::string(first) != "ok";
      result = SQLITE_OK;
    }
  }
  sqlite3_finalize(check);
  if (result == SQLITE_OK || result == SQLITE_DONE) return damaged;
  // Preparing or stepping can also fail on a damaged page or header. Those codes mean damaged; any
  // other code raises.
  if (isDamageCode(result)) return true;
  throw sqlite::errorFor(connection.db, result, kCheckFailed, "storage_unavailable");
}

DamagedCopy readUnsentChanges(const std::filesystem::path& file) {
  DamagedCopy copy;
  ReadOnlyConnection connection(file);
  // A file that cannot be opened gives an empty copy, and its changesReadable stays false.
  if (connection.result != SQLITE_OK) return copy;
  sqlite3_stmt* rows = nullptr;
  int result = sqlite3_prepare_v2(
      connection.db, "SELECT school_id, entry FROM outbox ORDER BY school_id, position", -1, &rows,
      nullptr);
  bool complete = result == SQLITE_OK;
  // The loop stops at the first entry that fails to parse, or at the first step that does not
  // return a row.
  while (complete && (result = sqlite3_step(rows)) == SQLITE_ROW) {
    const auto* school = reinterpret_cast<const char*>(sqlite3_column_text(rows, 0));
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(rows, 1));
    try {
      // A null entry column is parsed as empty text, which fails and ends the reading.
      const OutboxEntry entry = outboxEntryFromJson(Json::parse(text ? text : ""));
      copy.unsent.push_back({school ? school : "", entry.mutationId, unsentKind(entry),
                             entry.isCommand() ? entry.aggregateId : entry.entityId,
                             entry.clientUpdatedAt});
    } catch (const std::exception&) {
      complete = false;  // an entry that no longer reads: listed as unreadable
    }
  }
  sqlite3_finalize(rows);
  // True only if no entry failed and stepping reached SQLITE_DONE. A step error on a corrupt page
  // leaves result at that error, so the flag stays false while unsent keeps the entries read so
  // far.
  copy.changesReadable = complete && result == SQLITE_DONE;
  return copy;
}

std::string unsentChangesReport(const DamagedCopy& copy, const std::string& setAsideAt) {
  std::string text =
      "Tembra School Vantrel — fichier de données locales endommagé\n\n"
      "Mis de côté le " +
      setAsideAt + " et conservé sous le nom :\n  " + copy.keptFile.string() +
      "\nL’école a été rouverte depuis le service. Gardez ce fichier et celui-ci pour "
      "l’assistance.\n\n";
  // When reading stopped early, the count says how many entries were read, not how many exist.
  if (copy.changesReadable) {
    text +=
        copy.unsent.empty()
            ? "Aucune opération non envoyée : rien n’a été perdu.\n"
            : "Opérations non envoyées au service : " + std::to_string(copy.unsent.size()) + "\n";
  } else {
    text += "Les opérations non envoyées n’ont pas pu être lues entièrement ; " +
            std::to_string(copy.unsent.size()) + " ont pu l’être.\n";
  }
  for (const UnsentKindCount& kind : copy.kinds()) {
    text += "  " + kind.kind + " : " + std::to_string(kind.count) + "\n";
  }
  if (!copy.unsent.empty()) text += "\nDétail (école, opération, enregistrement, date) :\n";
  // One line per entry, in the order read, with the mutation id last.
  for (const UnsentChange& change : copy.unsent) {
    text += "  " + change.schoolId + " · " + change.kind + " · " + change.entityId + " · " +
            change.clientUpdatedAt + " · " + change.mutationId + "\n";
  }
  return text;
}

}  // namespace vantrel
